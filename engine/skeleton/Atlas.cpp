/*
 * Reads the atlas text line by line into pages and regions, then ties them to textures and
 * materials. Parse keeps a current page and a current region, and a line's meaning depends on
 * them: a name opens a page or a region, and a property goes to the region if there is one, else
 * to the page. Bind comes afterwards and ends in FinishBind, which repeats the bounds check
 * against real texture sizes and recomputes the texture coordinates. Both stages report failure
 * through an error string.
 */
#include "engine/skeleton/Atlas.h"

#include <charconv>

#include "engine/core/Format.h"

namespace engine {

namespace {

// Returns a view into the same text, so nothing is copied. Dropping '\r' lets files with Windows
// line ends read the same.
std::string_view AtlasTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "a, b, c" as whole numbers; false if any part is not one.
bool AtlasInts(std::string_view value, std::vector<int>& out) {
  out.clear();
  while (true) {
    const size_t comma = value.find(',');
    std::string_view part = AtlasTrim(value.substr(0, comma));
    int n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // An empty part, a value too big for int and left-over characters as in "40px" all fail; so
    // does a trailing comma, which leaves an empty last part.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return false;
    out.push_back(n);
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

// Uses the packed size: a 40x60 region rotated at x 200 covers 60 pixels across and ends at 260,
// outside a 256 wide page. The sums are made in 64 bits, as x plus a width could overflow an int.
bool AtlasInBounds(const AtlasRegion& r, int pageWidth, int pageHeight) {
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
         static_cast<long long>(r.x) + r.packedWidth() <= pageWidth &&
         static_cast<long long>(r.y) + r.packedHeight() <= pageHeight;
}

std::string AtlasOutside(const AtlasRegion& r, int pageWidth, int pageHeight) {
  return Format("Atlas: region \"{0}\" ({1}, {2}, {3}x{4}) lies outside its page \"{5}\" ({6}x{7})", r.name, r.x, r.y,
                r.packedWidth(), r.packedHeight(), r.page->name, pageWidth, pageHeight);
}

}  // namespace

// The file counts y downwards and v counts upwards, so v2 comes from the top edge. Bounds 2, 2,
// 40, 60 on a 256x128 page give u 2/256, u2 42/256, v2 1 - 2/128 and v 1 - 62/128. An unknown page
// size divides by 1.
void AtlasRegion::UpdateUVs() {
  const int w = page && page->width > 0 ? page->width : 1;
  const int h = page && page->height > 0 ? page->height : 1;
  u = static_cast<float>(x) / w;
  u2 = static_cast<float>(x + packedWidth()) / w;
  v2 = 1.0f - static_cast<float>(y) / h;
  v = 1.0f - static_cast<float>(y + packedHeight()) / h;
}

void AtlasRegion::MapUV(float imageU, float imageV, float& outU, float& outV) const {
  // Top-left normalised point of the page area.
  float pu = imageU, pv = imageV;
  if (rotate) {
    // Turned a quarter clockwise: the image's top-left sits at the area's top-right.
    pu = 1.0f - imageV;
    pv = imageU;
  }
  // pv runs down from the top edge, hence the step from v2 towards v. For a rotated region the
  // image's top-left (0, 0) becomes (1, 0) and lands on (u2, v2).
  outU = u + pu * (u2 - u);
  outV = v2 - pv * (v2 - v);
}

std::shared_ptr<Atlas> Atlas::Parse(std::string_view text, std::string& error) {
  auto atlas = std::make_shared<Atlas>();
  std::shared_ptr<AtlasPage> page;
  std::shared_ptr<AtlasRegion> region;
  // Starts as true so that the first name in the text opens a page rather than a region.
  bool pageEnded = true;
  int lineNo = 0;
  std::vector<int> nums;
  auto fail = [&](const std::string& why) {
    error = Format("Atlas: line {0}: {1}", lineNo, why);
    return nullptr;
  };
  // Runs when a region is finished, not at each property, because the order of properties is free:
  // a later "rotate" swaps the sides that a "bounds" line gave.
  auto checkRegion = [&]() -> bool {
    // A region without a size is refused once the text is read.
    if (!region || !page || page->width <= 0 || page->height <= 0 || region->width <= 0 || region->height <= 0)
      return true;
    if (AtlasInBounds(*region, page->width, page->height)) return true;
    error = AtlasOutside(*region, page->width, page->height);
    return false;
  };
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack a line break; then the rest of the text is used up and the loop ends.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    const std::string_view trimmed = AtlasTrim(line);
    if (trimmed.empty()) {
      if (!checkRegion()) return nullptr;
      region.reset();
      pageEnded = true;
      continue;
    }
    const size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) {
      if (!checkRegion()) return nullptr;
      // Only a blank line sets pageEnded, so the first name after one is a page and the names that
      // follow are its regions.
      if (pageEnded) {
        page = std::make_shared<AtlasPage>();
        page->name = std::string(trimmed);
        atlas->pages_.push_back(page);
        region.reset();
        pageEnded = false;
      } else {
        region = std::make_shared<AtlasRegion>();
        region->name = std::string(trimmed);
        region->page = page;
        atlas->regions_.push_back(region);
      }
      continue;
    }
    // After a blank line only a page name may follow: a page's size must not
    // change once its regions were checked against it.
    if (!page || pageEnded) return fail("a property outside any page");
    const std::string_view key = AtlasTrim(trimmed.substr(0, colon));
    const std::string_view value = AtlasTrim(trimmed.substr(colon + 1));
    if (!region) {
      if (key == "size") {
        if (!AtlasInts(value, nums) || nums.size() != 2 || nums[0] <= 0 || nums[1] <= 0)
          return fail("page size is not two positive numbers");
        page->width = nums[0];
        page->height = nums[1];
      }
      continue;  // format, filter, repeat, pma: the renderer has one way to draw
    }
    if (key == "rotate") {
      // Handled before the numeric keys, since "true" and "false" would fail as numbers.
      region->rotate = value == "true" || value == "90";
      if (value != "true" && value != "false" && value != "90" && value != "0")
        return fail("rotate is neither true, false, 0 nor 90");
      continue;
    }
    if (key == "index") continue;
    const bool known = key == "xy" || key == "size" || key == "orig" || key == "offset" || key == "bounds" ||
                       key == "offsets";
    // Unknown region properties are skipped without an error, whatever their value looks like.
    if (!known) continue;
    if (!AtlasInts(value, nums)) return fail(Format("{0} of region \"{1}\" is not a list of numbers", key, region->name));
    const size_t want = (key == "bounds" || key == "offsets") ? 4 : 2;
    if (nums.size() != want) return fail(Format("{0} of region \"{1}\" needs {2} numbers", key, region->name, want));
    if (key == "xy") {
      region->x = nums[0];
      region->y = nums[1];
    } else if (key == "size") {
      region->width = nums[0];
      region->height = nums[1];
    } else if (key == "orig") {
      region->originalWidth = nums[0];
      region->originalHeight = nums[1];
    } else if (key == "offset") {
      region->offsetX = nums[0];
      region->offsetY = nums[1];
    } else if (key == "bounds") {
      region->x = nums[0];
      region->y = nums[1];
      region->width = nums[2];
      region->height = nums[3];
    } else {
      // "offsets" joins "offset" and "orig" in that order: 1, 0, 42, 60 is an offset of (1, 0) in
      // an original of 42x60.
      region->offsetX = nums[0];
      region->offsetY = nums[1];
      region->originalWidth = nums[2];
      region->originalHeight = nums[3];
    }
  }
  // The last region has no later name or blank line to trigger its check.
  if (!checkRegion()) return nullptr;
  for (auto& r : atlas->regions_) {
    if (r->width <= 0 || r->height <= 0) {
      error = Format("Atlas: region \"{0}\" has no size", r->name);
      return nullptr;
    }
    // Without a stated original size nothing was stripped, so the image is its own original.
    if (r->originalWidth <= 0) r->originalWidth = r->width;
    if (r->originalHeight <= 0) r->originalHeight = r->height;
    r->UpdateUVs();
  }
  if (atlas->pages_.empty()) {
    error = "Atlas: no page";
    return nullptr;
  }
  return atlas;
}

bool Atlas::FinishBind(const Material* materialTemplate, std::string& error) {
  for (auto& page : pages_) {
    if (page->texture) {
      // Fills only a size the file left out; a stated size stays and remains the divisor for the
      // texture coordinates.
      if (page->width <= 0) page->width = page->texture->width();
      if (page->height <= 0) page->height = page->texture->height();
    }
    // Each page gets a material of its own, because the texture set below must not reach the
    // template or other pages.
    Ref<Material> m = materialTemplate ? Material::Copy(*materialTemplate) : MakeRef<Material>(nullptr);
    m->set_name(page->name);
    m->set_mainTexture(page->texture);
    page->material = m;
  }
  for (auto& r : regions_) {
    const AtlasPage& p = *r->page;
    const int w = p.texture ? p.texture->width() : p.width;
    const int h = p.texture ? p.texture->height() : p.height;
    if (w > 0 && h > 0 && !AtlasInBounds(*r, w, h)) {
      error = AtlasOutside(*r, w, h);
      return false;
    }
    // Needed again here, as the page size may only have become known from the texture above.
    r->UpdateUVs();
  }
  return true;
}

// Names needn't be unique; the first match in file order wins, and null means there is none.
std::shared_ptr<AtlasRegion> Atlas::FindRegion(std::string_view name) const {
  for (const auto& r : regions_)
    if (r->name == name) return r;
  return nullptr;
}

}  // namespace engine
