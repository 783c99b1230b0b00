// The headless device's own rectangle fills against SDL's software renderer
// drawing the same triangles: the pixels must be the same, bit for bit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace tolva::test {
namespace {

using engine::Color32;
using engine::RenderVertex;

// Both pictures need this one size, since they are compared byte by byte.
constexpr int kDevW = 61, kDevH = 47;

// SDL's software renderer on a surface of its own: the reference.
struct SdlReference {
  // Declared before the renderer because members are initialised in that order and the renderer's
  // initialiser reads this one.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kDevW, kDevH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  SdlReference() {
    if (!renderer) return;
    // Geometry without a texture takes the renderer's draw blend mode, so without this the
    // translucent shapes would overwrite instead of blend.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The device gets no clear of its own in the test. The backdrop is partly translucent, so the
    // first comparison holds only if the device also starts out opaque black.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  ~SdlReference() {
    // The renderer goes first because it draws into the surface.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  // Position, colour and uv lie interleaved in RenderVertex, hence the same stride for all three.
  // The colour cast needs Color32 to have the byte layout of SDL_Color, and the vertex list must
  // not be empty, as its first element is addressed.
  void Draw(const std::vector<RenderVertex>& v, const std::vector<int>& i) {
    SDL_RenderGeometryRaw(renderer, nullptr, &v[0].position.x, sizeof(RenderVertex),
                          reinterpret_cast<const SDL_Color*>(&v[0].color), sizeof(RenderVertex), &v[0].uv.x,
                          sizeof(RenderVertex), static_cast<int>(v.size()), i.data(), static_cast<int>(i.size()),
                          sizeof(int));
  }
  // RGBA rows, bottom row first (as the device reads them).
  std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> top(static_cast<size_t>(kDevW) * kDevH * 4), out(top.size());
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), kDevW * 4);
    const size_t row = static_cast<size_t>(kDevW) * 4;
    // SDL gives the top row first, so the rows are turned over: output row 0 is copied from row
    // 46.
    for (int y = 0; y < kDevH; ++y) std::copy_n(&top[(kDevH - 1 - y) * row], row, &out[y * row]);
    return out;
  }
};

struct Shape {
  const char* what;
  std::vector<RenderVertex> vertices;
  std::vector<int> indices;
};

// A rectangle's corners from a given one on, clockwise on the screen or not.
Shape Rectangle(const char* what, float x, float y, float w, float h, Color32 c, int first, bool clockwise,
                std::vector<int> pattern = {0, 1, 2, 0, 2, 3}) {
  const RenderVertex corners[4] = {{{x, y}, c, {}}, {{x + w, y}, c, {}}, {{x + w, y + h}, c, {}}, {{x, y + h}, c, {}}};
  Shape s{what, {}, std::move(pattern)};
  // Steps forwards or backwards round the corners, wrapping at 4. Starting at 0, counter-clockwise
  // gives 0, 3, 2, 1; starting at 2, clockwise gives 2, 3, 0, 1. The index pattern then decides
  // which diagonal splits the rectangle.
  for (int k = 0; k < 4; ++k) s.vertices.push_back(corners[(first + (clockwise ? k : 4 - k)) % 4]);
  return s;
}

Shape Joined(const char* what, const std::vector<Shape>& parts) {
  Shape s{what, {}, {}};
  for (const Shape& p : parts) {
    const int base = static_cast<int>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), p.vertices.begin(), p.vertices.end());
    // Indices count from the start of their own part, so they are shifted by the vertices already
    // there: a triangle after one rectangle turns 0, 1, 2 into 4, 5, 6.
    for (int i : p.indices) s.indices.push_back(base + i);
  }
  return s;
}

// Compares after each shape, so a failure names the one that differs.
void ExpectSamePixels(engine::RenderDevice& device, SdlReference& ref, const char* what) {
  std::vector<uint8_t> mine;
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  ASSERT_TRUE(device.ReadPixels(nullptr, {0, 0, kDevW, kDevH}, mine));
  const std::vector<uint8_t> theirs = ref.Pixels();
  ASSERT_EQ(mine.size(), theirs.size());
  int differing = 0, first = -1;
  for (size_t i = 0; i < mine.size(); i += 4) {
    // Compares a whole pixel of four bytes, so one that is off in several channels counts once.
    if (std::equal(&mine[i], &mine[i] + 4, &theirs[i])) continue;
    if (first < 0) first = static_cast<int>(i / 4);
    ++differing;
  }
  // Turns the pixel number back into a position: 125 is x = 125 % 61 = 3, y = 125 / 61 = 2.
  EXPECT_EQ(differing, 0) << what << ": first at x " << first % kDevW << ", y (from the bottom) " << first / kDevW;
}

TEST(RenderDevice, HeadlessRectangleFillsGiveTheSoftwareRenderersPixels) {
  std::string error;
  std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::CreateHeadless(kDevW, kDevH, error);
  ASSERT_TRUE(device) << error;
  SdlReference ref;
  ASSERT_TRUE(ref.renderer) << SDL_GetError();

  // The alphas run from 0 over 1 and 128 to 255, so both ends of the blending range are covered as
  // well as its middle.
  const Color32 panel{26, 26, 31, 224}, red{230, 20, 10, 128}, opaque{25, 76, 64, 255}, faint{255, 255, 255, 1},
      clear{200, 100, 50, 0};
  // A backdrop of varying colours (drawn by SDL in both), so blending shows.
  Shape backdrop{"backdrop", {{{0, 0}, {255, 0, 0, 255}, {}}, {{kDevW, 0}, {0, 255, 0, 255}, {}},
                              {{kDevW, kDevH}, {0, 0, 255, 255}, {}}, {{0, kDevH}, {255, 255, 255, 200}, {}}},
                 {0, 1, 2, 0, 2, 3}};
  backdrop.vertices[2].color = {0, 0, 255, 90};  // not one colour: triangles
  Shape lone{"a lone triangle", {{{3, 3}, {10, 200, 30, 150}, {}}, {{40, 9}, {10, 200, 30, 150}, {}},
                                 {{12, 30}, {10, 200, 30, 150}, {}}}, {0, 1, 2}};
  // The backdrop must stay first, as the later shapes blend over it. The rectangles vary position,
  // size, winding, starting corner and index order.
  const std::vector<Shape> shapes = {
      backdrop,
      Rectangle("a translucent panel on whole pixels", 4, 5, 50, 30, panel, 0, true),
      Rectangle("fractional corners", 2.6f, 7.3f, 20.45f, 11.8f, red, 0, true),
      Rectangle("opaque", 30.5f, 1.2f, 9.9f, 40.01f, opaque, 0, true),
      Rectangle("below one pixel", 10.2f, 40.4f, 0.3f, 0.6f, red, 0, true),
      Rectangle("partly off the screen", -6.7f, -3.2f, 20, 15, panel, 0, true),
      Rectangle("far off the screen", 70, 60, 20, 15, red, 0, true),
      Rectangle("alpha 1", 5, 5, 40, 30, faint, 0, true),
      Rectangle("alpha 0", 5, 5, 40, 30, clear, 0, true),
      Rectangle("from the bottom-right corner", 12.5f, 20.25f, 30, 9, red, 2, true),
      Rectangle("counter-clockwise", 8, 9.5f, 14.7f, 22, panel, 0, false),
      Rectangle("from the bottom-left corner (the other diagonal)", 6.4f, 3.3f, 17, 25.6f, red, 3, true),
      Rectangle("the other triangle order", 1.5f, 30.5f, 33, 12, panel, 0, true, {0, 1, 2, 2, 3, 0}),
      Rectangle("the other diagonal, fractional", 20.3f, 10.7f, 25.2f, 13.9f, panel, 0, true, {0, 1, 3, 1, 2, 3}),
      Rectangle("zero width", 20, 10, 0, 13, red, 0, true),
      Joined("rectangles and a triangle in one draw",
             {Rectangle("", 3, 3, 20, 20, panel, 0, true), lone, Rectangle("", 9.5f, 12.5f, 30, 20, red, 0, true),
              Rectangle("", 40, 2, 15, 40, opaque, 1, true), lone}),
  };
  // Nothing is cleared between shapes, so both pictures build up together. A difference left by
  // one shape can show again in later comparisons; look at the first one reported.
  for (const Shape& s : shapes) {
    ASSERT_TRUE(device->DrawTriangles(nullptr, s.vertices.data(), static_cast<int>(s.vertices.size()),
                                      s.indices.data(), static_cast<int>(s.indices.size())))
        << s.what;
    ref.Draw(s.vertices, s.indices);
    ExpectSamePixels(*device, ref, s.what);
  }
  // Within a clip rectangle.
  const SDL_Rect clip{7, 9, 30, 21};
  device->SetClip({clip.x, clip.y, clip.w, clip.h});
  // Both sides need the same clip before either draws, or pixels outside it would differ.
  SDL_RenderSetClipRect(ref.renderer, &clip);
  for (const Shape& s : {Rectangle("clipped", 1.5f, 2.5f, 50, 40, red, 0, true),
                         Rectangle("clipped away", 45, 35, 10, 10, panel, 0, true)}) {
    device->DrawTriangles(nullptr, s.vertices.data(), static_cast<int>(s.vertices.size()), s.indices.data(),
                          static_cast<int>(s.indices.size()));
    ref.Draw(s.vertices, s.indices);
    ExpectSamePixels(*device, ref, s.what);
  }
}

}  // namespace
}  // namespace tolva::test
