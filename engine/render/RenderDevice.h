#pragma once
// RenderDevice: the one drawing interface, with two back ends made from the
// same SDL2 code:
//  - the window back end: an SDL window with an accelerated renderer where
//    one exists (a software one otherwise), vsync when asked;
//  - the headless back end: a software renderer on an SDL surface in memory,
//    which tests, screenshots and CI use.
// Both draw with SDL_RenderGeometry: textured, coloured triangles, alpha
// blended (straight alpha). Two shortcuts give the same pixels faster:
// untextured triangles that are all opaque are drawn without blending, and
// on the headless screen the device fills upright one-coloured rectangles
// itself (the software renderer blends a fill pixel by pixel, several times
// slower than the device's loop, and a translucent panel covers much of the
// screen). Those rectangles are the ones SDL's software renderer would turn
// into a rectangle fill (the two triangles share the top-left to
// bottom-right diagonal), covering the same pixels with the same blend.
//
// Coordinates here are the device's own: pixels of the current target with
// (0, 0) at its top-left corner; texture coordinates as the engine's
// ((0, 0) the bottom-left of the image: rows are uploaded bottom row first).
// RenderPass converts from world units and from bottom-up screen points.
//
// Textures: a Texture2D is uploaded on its first draw and again only when its
// version moves; the copy belongs to the texture (freed with it) and dies
// with the device if the device goes first. A texture that can't be used (no
// pixels, destroyed, too big for the device) is drawn as the error sign, a
// magenta and black checker.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderTexture.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// A rectangle of whole pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // Null, with `error` set, if SDL can't make the surface or the renderer.
  static std::unique_ptr<RenderDevice> CreateHeadless(int width, int height, std::string& error);
  // Null, with `error` set, if no window can be opened (no display, no video driver).
  static std::unique_ptr<RenderDevice> CreateWindowed(int width, int height, const std::string& title, bool vsync,
                                                      std::string& error);

  // False once the device has lost its renderer (a failed resize).
  bool ok() const { return renderer_ != nullptr; }
  virtual bool headless() const = 0;
  // Shows the frame (window) or finishes it in memory (headless).
  virtual void Present() = 0;
  // The screen's size: the headless one is remade at a new size (drawn
  // content is lost); a window keeps the size the user gave it.
  virtual void SyncSize(int& width, int& height) = 0;

  int width() const { return width_; }
  int height() const { return height_; }
  // The SDL renderer's name ("software", "opengl", ...).
  std::string rendererName() const;

  // Draws into `target` from now on (null: the screen). False, with one
  // error line, if the device can't make the target.
  bool SetTarget(RenderTexture* target);
  RenderTexture* target() const { return target_.get(); }
  int targetWidth() const;
  int targetHeight() const;

  // Fills `rect` (device coordinates) with `color`, alpha included, no blending.
  void Fill(PixelRect rect, Color color);
  // Limits drawing to `rect`; a zero-sized rect removes the limit.
  void SetClip(PixelRect rect);
  // Draws triangles; `texture` null draws the vertex colours alone. Vertex
  // positions are device coordinates. False if SDL refused the draw.
  bool DrawTriangles(Texture2D* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                     int indexCount);

  // Copies a rectangle of `source` (null: the screen), bottom-left origin,
  // into `out` as RGBA8 rows from the bottom up. The rectangle must lie
  // inside the source. Restores the current target.
  bool ReadPixels(RenderTexture* source, PixelRect rect, std::vector<uint8_t>& out);

  // The texture the error sign is drawn with.
  Texture2D* errorTexture() const { return errorTexture_.get(); }

  // Counters for tests and benchmarks: SDL draws issued, texture uploads
  // done, textures currently on the device.
  uint64_t drawCalls() const { return drawCalls_; }
  uint64_t uploads() const { return uploads_; }
  int liveTextures() const;

  SDL_Renderer* sdl() const { return renderer_; }

  struct Life;

 protected:
  RenderDevice() = default;
  // Sets up blending and the error sign once the renderer exists.
  bool Attach(SDL_Renderer* renderer, int width, int height, std::string& error);
  // Frees the renderer (and with it every texture on it).
  void Detach();
  // The surface the screen is drawn into where the device can write to it
  // itself (headless); null otherwise.
  virtual SDL_Surface* screenSurface() const { return nullptr; }
  int width_ = 0;
  int height_ = 0;

 private:
  // The SDL texture for `texture`, uploading it if needed; null if unusable.
  SDL_Texture* Prepare(Texture2D* texture);
  SDL_Texture* PrepareTarget(RenderTexture* target);
  bool DrawUntextured(const RenderVertex* vertices, int vertexCount, const int* indices, int indexCount);
  bool SdlGeometry(SDL_Texture* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                   int indexCount);

  SDL_Renderer* renderer_ = nullptr;
  std::shared_ptr<Life> life_;
  Ref<RenderTexture> target_;
  Ref<Texture2D> errorTexture_;
  std::vector<uint8_t> convertScratch_;
  uint64_t drawCalls_ = 0;
  uint64_t uploads_ = 0;
};

}  // namespace engine
