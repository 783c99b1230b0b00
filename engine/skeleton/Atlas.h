#pragma once
// Atlas: the texture-atlas text file that comes with a skeleton, and the
// regions attachments are drawn from.
//
// The file lists pages, each a texture file name followed by its
// properties, then the page's regions, each a name followed by its
// properties; a blank line ends a page. Both property spellings that
// editors write are read:
//
//   hero.png                      hero.png
//   size: 256, 128                size: 256, 128
//   format: RGBA8888              filter: Linear, Linear
//   body                          body
//     rotate: false               bounds: 2, 2, 40, 60
//     xy: 2, 2                    offsets: 1, 0, 42, 60
//     size: 40, 60                rotate: 90
//     orig: 42, 60
//     offset: 1, 0
//
// Region coordinates in the file count from the page's top-left corner;
// `size`/`bounds` give the image as it is shown (unrotated): a rotated
// region ("rotate: true" or "90", turned a quarter clockwise on the page)
// covers height x width pixels of the page. `offset(s)` place the stripped
// image inside its original size, from the original's bottom-left corner.
//
// Parse refuses (empty result, `error` set to one line) text with a region
// before any page, a number that is not one, or a region outside the size
// its page states; Bind checks regions against the page textures again.
//
// Ownership: an Atlas is held by shared_ptr; regions keep their page alive.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/Material.h"

namespace engine {

struct AtlasPage {
  std::string name;
  int width = 0;   // 0: not stated; the texture's size is used
  int height = 0;
  Ref<Texture2D> texture;
  // What attachments on this page draw with.
  Ref<Material> material;
};

struct AtlasRegion {
  std::string name;
  std::shared_ptr<AtlasPage> page;
  // Shown size, in page pixels, and the corner on the page (top-left origin).
  int x = 0, y = 0, width = 0, height = 0;
  int offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
  bool rotate = false;
  // Texture coordinates of the page area (v from the texture's bottom, as
  // the renderer counts): (u, v) its bottom-left, (u2, v2) its top-right.
  float u = 0, v = 0, u2 = 0, v2 = 0;
  // Straight or premultiplied pixels (remapped clones carry the flag).
  bool premultipliedAlpha = false;

  // Page-area width and height (swapped for a rotated region).
  int packedWidth() const { return rotate ? height : width; }
  int packedHeight() const { return rotate ? width : height; }
  // Recomputes u, v, u2, v2 from the bounds and the page's size.
  void UpdateUVs();
  // Maps a point of the shown image, normalised with (0, 0) at its top-left
  // corner, to texture coordinates of the page.
  void MapUV(float imageU, float imageV, float& outU, float& outV) const;
};

class Atlas {
 public:
  static std::shared_ptr<Atlas> Parse(std::string_view text, std::string& error);

  // Gives every page its texture (`load` by page name; none leaves the page
  // without one) and a material from `materialTemplate` (or the default one)
  // with that texture. False, with `error` set, if a region leaves its
  // page's texture.
  template <typename Load>
  bool Bind(Load&& load, const Material* materialTemplate, std::string& error) {
    for (auto& page : pages_) page->texture = load(page->name);
    return FinishBind(materialTemplate, error);
  }

  const std::vector<std::shared_ptr<AtlasPage>>& pages() const { return pages_; }
  const std::vector<std::shared_ptr<AtlasRegion>>& regions() const { return regions_; }
  std::shared_ptr<AtlasRegion> FindRegion(std::string_view name) const;

 private:
  bool FinishBind(const Material* materialTemplate, std::string& error);
  std::vector<std::shared_ptr<AtlasPage>> pages_;
  std::vector<std::shared_ptr<AtlasRegion>> regions_;
};

}  // namespace engine
