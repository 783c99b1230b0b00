/*
 * Builds a copy of a skin whose drawing attachments all point into one new texture.
 * GetRepackedSkin collects the distinct regions, CutOut copies each one upright from its page,
 * Pack finds their places in an area that grows until they fit, and the pixels then go into the
 * new texture. The lists of regions, images, places and moved regions run in parallel, so one
 * index ties them together. Regions and places count rows from the top while texture memory starts
 * at the bottom row, so both copies flip the row. The cut-out cache is process-wide and has no
 * lock.
 */
#include "engine/skeleton/SkinRepacker.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <tuple>

#include "engine/core/Format.h"

namespace engine {

namespace {

struct RepackImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
};

using RepackCacheKey = std::tuple<int, uint64_t, int, int, int, int, bool>;

// A texture's version is part of the key, so pixels cut from one version are not found under
// another; the older entry stays until ClearCache. Entries are shared, so images a call already
// holds outlive a clear.
std::map<RepackCacheKey, std::shared_ptr<const RepackImage>>& RepackCache() {
  static std::map<RepackCacheKey, std::shared_ptr<const RepackImage>> cache;
  return cache;
}

// The region's image as shown (unrotated), rows from the top.
std::shared_ptr<const RepackImage> CutOut(const AtlasRegion& r, std::string& error) {
  const Texture2D* tex = r.page ? r.page->texture.get() : nullptr;
  if (!tex || tex->IsDestroyed() || tex->width() <= 0) {
    error = Format("Repack: region \"{0}\" has no page pixels", r.name);
    return nullptr;
  }
  const RepackCacheKey key{tex->GetInstanceID(), tex->version(), r.x, r.y, r.width, r.height, r.rotate};
  auto& cache = RepackCache();
  // Entries are stored only after the bounds check below, so a hit needs no second check.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const int tw = tex->width(), th = tex->height();
  if (r.x < 0 || r.y < 0 || r.x + r.packedWidth() > tw || r.y + r.packedHeight() > th) {
    error = Format("Repack: region \"{0}\" lies outside its page's {1}x{2} pixels", r.name, tw, th);
    return nullptr;
  }
  auto img = std::make_shared<RepackImage>();
  img->width = r.width;
  img->height = r.height;
  img->rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
  const auto& src = tex->pixels();
  for (int iy = 0; iy < r.height; ++iy) {
    for (int ix = 0; ix < r.width; ++ix) {
      // Page pixel in top-origin page coordinates.
      const int px = r.rotate ? r.x + r.height - 1 - iy : r.x + ix;
      // A rotated region lies on the page with its sides swapped. With x 10, y 20, width 3 and
      // height 2, shown pixel (0, 0) comes from page pixel (11, 20) and shown pixel (2, 1) from
      // (10, 22).
      const int py = r.rotate ? r.y + ix : r.y + iy;
      const size_t from = (static_cast<size_t>(th - 1 - py) * tw + px) * 4;
      std::memcpy(&img->rgba[(static_cast<size_t>(iy) * r.width + ix) * 4], &src[from], 4);
    }
  }
  cache[key] = img;
  return img;
}

}  // namespace

// Fills shelves from left to right. In a 10 wide area with padding 1, the sizes 4x3, 5x6 and 4x2
// are taken as 5x6 at (0, 0), 4x3 at (6, 0), and 4x2 on a new shelf at (0, 7).
bool RectanglePacker::Pack(const std::vector<std::pair<int, int>>& sizes, int width, int height, int padding,
                           std::vector<Placement>& out) {
  out.assign(sizes.size(), Placement{});
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting indices instead of sizes lets out keep the caller's order; equal heights stay in input
  // order, so the layout is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a].second > sizes[b].second; });
  int shelfY = 0, shelfHeight = 0, cursorX = 0;
  for (size_t i : order) {
    const int w = sizes[i].first, h = sizes[i].second;
    if (w <= 0 || h <= 0 || w > width || h > height) return false;
    // The cursor already includes the padding after the last rectangle, and none is needed at the
    // right edge.
    if (cursorX > 0 && cursorX + w > width) {
      shelfY += shelfHeight + padding;
      cursorX = 0;
      shelfHeight = 0;
    }
    if (shelfY + h > height) return false;
    out[i] = Placement{cursorX, shelfY, true};
    cursorX += w + padding;
    shelfHeight = std::max(shelfHeight, h);
  }
  return true;
}

void SkinRepacker::ClearCache() { RepackCache().clear(); }

Ref<Skin> SkinRepacker::GetRepackedSkin(const Skin& source, const std::string& newName,
                                        const Material& materialPropertySource, Ref<Material>& outMaterial,
                                        Ref<Texture2D>& outTexture, const RepackOptions& options, std::string& error) {
  outMaterial = {};
  outTexture = {};
  if (options.clearCache) ClearCache();
  // Each distinct region once, in the skin's order.
  std::vector<const AtlasRegion*> regions;
  // Keyed by address: attachments that share a region share one place, while equal regions at two
  // addresses get one each.
  std::map<const AtlasRegion*, size_t> index;
  std::vector<std::shared_ptr<const RepackImage>> images;
  for (const auto& [key, a] : source.attachments()) {
    const auto& r = a->region();
    if (a->kind() == AttachmentKind::Other || !r || index.count(r.get())) continue;
    auto img = CutOut(*r, error);
    if (!img) return {};
    index[r.get()] = regions.size();
    regions.push_back(r.get());
    images.push_back(std::move(img));
  }
  std::vector<std::pair<int, int>> sizes;
  for (const auto& img : images) sizes.emplace_back(img->width, img->height);
  std::vector<RectanglePacker::Placement> places;
  int w = 16, h = 16;
  const int maxSize = std::max(1, options.maxAtlasSize);
  const int padding = std::max(0, options.padding);
  // Doubles the shorter side, width first: 16x16, 32x16, 32x32, 64x32. A limit that is no power of
  // two is still reached, as 100 after 64. A skin without regions packs at once into 16x16.
  while (!RectanglePacker::Pack(sizes, w, h, padding, places)) {
    if (w >= maxSize && h >= maxSize) {
      error = Format("Repack: the {0} images of skin \"{1}\" don't fit in {2}x{2} pixels", images.size(),
                     source.name(), maxSize);
      return {};
    }
    if (w <= h)
      w = std::min(w * 2, maxSize);
    else
      h = std::min(h * 2, maxSize);
  }
  auto texture = MakeRef<Texture2D>(w, h, options.textureFormat, newName);
  {
    auto& px = texture->pixels();
    for (size_t i = 0; i < images.size(); ++i) {
      const RepackImage& img = *images[i];
      for (int iy = 0; iy < img.height; ++iy) {
        const int row = h - 1 - (places[i].y + iy);
        std::memcpy(&px[(static_cast<size_t>(row) * w + places[i].x) * 4], &img.rgba[static_cast<size_t>(iy) * img.width * 4],
                    static_cast<size_t>(img.width) * 4);
      }
    }
    texture->Apply();
  }
  Ref<Material> material = Material::Copy(materialPropertySource);
  material->set_name(newName);
  material->set_mainTexture(texture);
  auto page = std::make_shared<AtlasPage>();
  page->name = newName;
  page->width = w;
  page->height = h;
  page->texture = texture;
  page->material = material;
  std::vector<std::shared_ptr<AtlasRegion>> moved(regions.size());
  for (size_t i = 0; i < regions.size(); ++i) {
    // Starts from a full copy, so whatever isn't set below stays as in the source region, which is
    // left unchanged.
    auto r = std::make_shared<AtlasRegion>(*regions[i]);
    r->page = page;
    r->x = places[i].x;
    r->y = places[i].y;
    // CutOut has already turned the image upright. UpdateUVs comes last, once page, position and
    // rotation are final.
    r->rotate = false;
    r->UpdateUVs();
    moved[i] = std::move(r);
  }
  auto skin = MakeRef<Skin>(newName);
  for (const auto& [key, a] : source.attachments()) {
    const auto& r = a->region();
    // Attachments of kind Other depend on the option; a drawing attachment without a region is
    // always kept. Both are shared with the source skin, not copied.
    if (a->kind() == AttachmentKind::Other || !r) {
      if (a->kind() != AttachmentKind::Other || options.useOriginalNonrenderables)
        skin->SetAttachment(key.slotIndex, key.name, a);
      continue;
    }
    // The first walk skipped by the same test, so every region that gets here has an entry in
    // index.
    skin->SetAttachment(key.slotIndex, key.name, a->WithRegion(moved[index[r.get()]]));
  }
  outMaterial = material;
  outTexture = texture;
  return skin;
}

}  // namespace engine
