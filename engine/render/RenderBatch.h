#pragma once
// The one form everything visible takes on its way to the screen: coloured,
// textured triangles with a sorting key. Sprite and mesh renderers build
// these internally; UI graphics, the toolkit, the immediate-mode GUI, text
// and debug drawing hand them to a RenderPass (see RenderSystem.h).
//
// Value types: a RenderBatch owns its vertex and index lists and holds its
// texture and material through Refs.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/render/Material.h"

namespace engine {

// A colour of four bytes (0..255), the form vertex colours take.
struct Color32 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
  static Color32 From(Color c);
  Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
  // Channel-wise product, as a tint multiplies a vertex colour.
  Color32 operator*(Color32 o) const;
  friend constexpr bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

// One vertex: a position (world units or pixels, see RenderSpace), a colour
// that multiplies the texture, and a texture coordinate ((0, 0) is the
// texture's bottom-left corner, (1, 1) its top-right).
struct RenderVertex {
  Vector2 position;
  Color32 color;
  Vector2 uv;
};

// Where a batch's positions are:
//  World:  world x and y at the batch's depth (z), projected by the camera
//          of the pass;
//  Pixels: pixels of the pass's target, (0, 0) its bottom-left corner and y
//          upwards, as screen points count.
enum class RenderSpace { World, Pixels };

// Draw order: by the value of the sorting layer (SortingLayer), then by
// order within it, then farther before nearer, then in submission order.
struct SortingKey {
  int layerID = 0;
  int order = 0;
};

struct RenderBatch {
  std::vector<RenderVertex> vertices;
  // Three indices into `vertices` per triangle.
  std::vector<int> indices;
  // None draws the vertex colours alone; a texture that is destroyed or has
  // no pixels (a damaged image) is drawn as the error sign.
  Ref<Texture2D> texture;
  // None: the world's default material. Its "_Color", if the shader has one,
  // tints every vertex.
  Ref<Material> material;
  SortingKey sorting;
  RenderSpace space = RenderSpace::World;
  // World z of the batch (only World batches): sorts equal keys far to near.
  float depth = 0;

  // Appends a quad over `rect` (in the batch's space) showing `uvRect` of the texture.
  void AddQuad(Rect rect, Rect uvRect, Color32 color);
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

// A run of glyphs of one glyph atlas, as the text layout produces them: each
// glyph a rectangle in pixels and its rectangle in the atlas (uv). The text
// module fills these in; ToBatch turns them into a batch on the atlas.
struct GlyphQuad {
  Rect rect;
  Rect uvRect;
  Color32 color;
};
RenderBatch GlyphBatch(std::span<const GlyphQuad> glyphs, Ref<Texture2D> atlas, SortingKey sorting,
                       RenderSpace space = RenderSpace::Pixels);

}  // namespace engine
