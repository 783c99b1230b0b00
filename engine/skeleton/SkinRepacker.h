#pragma once
// Repacking: copies the images of every attachment of a skin into one new
// atlas texture, so a skeleton wearing the result draws with one material.
//
// The images are packed with RectanglePacker (tallest first onto shelves),
// each `padding` pixels from its neighbours, into the smallest power-of-two
// texture that holds them, at most maxAtlasSize on a side. The new skin
// holds a copy of each drawing attachment moved onto its new region, and,
// with useOriginalNonrenderables, the original attachments that draw
// nothing. Cut-out images are kept between calls, keyed by source texture
// and region, unless clearCache empties that cache first.
//
// Failures (nothing fits, a page without pixels) yield no skin, no texture
// and no material, with `error` set to one line.
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/Material.h"
#include "engine/skeleton/Skin.h"

namespace engine {

// Places rectangles onto shelves of a width x height area.
class RectanglePacker {
 public:
  struct Placement {
    int x = 0, y = 0;  // top-left corner
    bool placed = false;
  };
  // Places every size (width, height) or none; false if they don't all fit.
  static bool Pack(const std::vector<std::pair<int, int>>& sizes, int width, int height, int padding,
                   std::vector<Placement>& out);
};

struct RepackOptions {
  int maxAtlasSize = 1024;
  int padding = 2;
  TextureFormat textureFormat = TextureFormat::RGBA32;
  // Textures here have no mipmap chain; the flag is accepted for callers that name it.
  bool mipmaps = false;
  bool useOriginalNonrenderables = true;
  bool clearCache = false;
};

class SkinRepacker {
 public:
  static Ref<Skin> GetRepackedSkin(const Skin& source, const std::string& newName,
                                   const Material& materialPropertySource, Ref<Material>& outMaterial,
                                   Ref<Texture2D>& outTexture, const RepackOptions& options, std::string& error);
  static void ClearCache();
};

}  // namespace engine
