#include "engine/render/RenderDevice.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <SDL.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"

namespace engine {

static_assert(sizeof(Color32) == sizeof(SDL_Color), "vertex colours are handed to SDL as they are");
static_assert(sizeof(Vector2) == 2 * sizeof(float), "vertex positions are handed to SDL as they are");

// What the device's texture copies check before touching SDL: once the device
// is gone its renderer (and every texture on it) has been freed.
struct RenderDevice::Life {
  SDL_Renderer* renderer = nullptr;
  int liveTextures = 0;
};

namespace {

// Every texture on the device is kept in the one format both back ends draw
// fastest from.
constexpr Uint32 kDeviceFormat = SDL_PIXELFORMAT_ARGB8888;

struct SdlTextureCopy : DeviceTexture {
  SdlTextureCopy(std::weak_ptr<RenderDevice::Life> l, SDL_Texture* t, uint64_t v, int w, int h)
      : life(std::move(l)), texture(t), version(v), width(w), height(h) {
    if (auto d = life.lock(); d && texture) ++d->liveTextures;
  }
  ~SdlTextureCopy() override {
    if (auto d = life.lock(); d && texture) {
      SDL_DestroyTexture(texture);
      --d->liveTextures;
    }
  }
  bool OnDevice(const std::shared_ptr<RenderDevice::Life>& d) const { return life.lock() == d; }
  std::weak_ptr<RenderDevice::Life> life;
  SDL_Texture* texture;
  uint64_t version;
  int width;
  int height;
};

// How SDL's software renderer (2.26) takes a triangle `cur` after `prev`
// (device pixels, y down): as the second half of a rectangle when the two
// share two corners, the current one's top-left, bottom-right and third
// corner, and prev's remaining one, make an upright rectangle of one colour.
// Such a rectangle is filled from its top-left corner truncated to whole
// pixels and its size truncated (at least one pixel), or not at all when its
// float size is zero. The same test here keeps the device's own fills on the
// pixels SDL's would cover. Indices are in range (checked by the caller).
enum class DevicePair { Triangles, Empty, Rectangle };

DevicePair DevicePairOf(const RenderVertex* v, const int* prev, const int* cur, PixelRect& rect, Color32& color) {
  int common = 0;
  for (int j = 0; j < 3; ++j) common += prev[j] == cur[0] || prev[j] == cur[1] || prev[j] == cur[2];
  if (common != 2) return DevicePair::Triangles;
  const int k0 = cur[0], k1 = cur[1], k2 = cur[2];
  const Vector2 p0 = v[k0].position, p1 = v[k1].position, p2 = v[k2].position;
  int a, b;
  if (p0.x <= p1.x && p0.y <= p1.y) a = (p0.x <= p2.x && p0.y <= p2.y) ? k0 : k2;
  else a = (p1.x <= p2.x && p1.y <= p2.y) ? k1 : k2;
  if (p0.x >= p1.x && p0.y >= p1.y) b = (p0.x >= p2.x && p0.y >= p2.y) ? k0 : k2;
  else b = (p1.x >= p2.x && p1.y >= p2.y) ? k1 : k2;
  const int c = (k0 != a && k0 != b) ? k0 : (k1 != a && k1 != b) ? k1 : k2;
  const int c2 = (prev[0] != a && prev[0] != b) ? prev[0] : (prev[1] != a && prev[1] != b) ? prev[1] : prev[2];
  const Vector2 pa = v[a].position, pb = v[b].position;
  auto corner = [&](Vector2 q) { return (pa.x == q.x && pb.y == q.y) || (pa.y == q.y && pb.x == q.x); };
  if (!corner(v[c].position) || !corner(v[c2].position)) return DevicePair::Triangles;
  color = v[a].color;
  if (!(v[b].color == color && v[c].color == color && v[c2].color == color)) return DevicePair::Triangles;
  const float w = pb.x - pa.x, h = pb.y - pa.y;
  if (w == 0 || h == 0) return DevicePair::Empty;
  // Beyond the range of whole pixels: left to SDL.
  if (!(std::fabs(pa.x) < 1e9f && std::fabs(pa.y) < 1e9f && std::fabs(w) < 1e9f && std::fabs(h) < 1e9f))
    return DevicePair::Triangles;
  rect.x = static_cast<int>(pa.x);
  rect.y = static_cast<int>(pa.y);
  rect.width = std::max(static_cast<int>(w), 1);
  rect.height = std::max(static_cast<int>(h), 1);
  return DevicePair::Rectangle;
}

// Blends `color` over `rect` (inside `clip`) of an ARGB8888 surface as SDL's
// software renderer blends a fill: the colour premultiplied by its alpha,
// each channel of the destination times (255 - alpha), both divided by 255
// rounding down; alpha 255 replaces, alpha 0 leaves the pixels alone.
void DeviceBlendFill(SDL_Surface* surface, PixelRect rect, const SDL_Rect& clip, Color32 color) {
  const int x0 = std::max(rect.x, clip.x), y0 = std::max(rect.y, clip.y);
  const int x1 = std::min(rect.x + rect.width, clip.x + clip.w), y1 = std::min(rect.y + rect.height, clip.y + clip.h);
  if (x0 >= x1 || y0 >= y1 || color.a == 0) return;
  // floor(x / 255) for 0 <= x <= 65535.
  auto div255 = [](unsigned x) { return (x * 0x8081u) >> 23; };
  const unsigned a = color.a, inva = 255 - a;
  const unsigned pr = div255(color.r * a), pg = div255(color.g * a), pb = div255(color.b * a);
  const Uint32 solid = (a << 24) | (pr << 16) | (pg << 8) | pb;
  auto* base = static_cast<uint8_t*>(surface->pixels);
  for (int y = y0; y < y1; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(base + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch)) + x0;
    const int n = x1 - x0;
    if (a == 255) {
      std::fill(row, row + n, solid);
      continue;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(inva));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(solid)), zero);
    for (; i + 4 <= n; i += 4) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), keep);
      __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), keep);
      lo = _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(lo, magic), 7), add);
      hi = _mm_add_epi16(_mm_srli_epi16(_mm_mulhi_epu16(hi, magic), 7), add);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
      const Uint32 d = row[i];
      row[i] = ((div255(inva * (d >> 24)) + a) << 24) | ((div255(inva * ((d >> 16) & 255)) + pr) << 16) |
               ((div255(inva * ((d >> 8) & 255)) + pg) << 8) | (div255(inva * (d & 255)) + pb);
    }
  }
}

// The error sign: 8x8 pixels of 2x2 magenta and black squares.
Ref<Texture2D> MakeErrorSign() {
  Ref<Texture2D> t = MakeRef<Texture2D>(8, 8, "ErrorSign");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t->SetPixel(x, y, ((x / 2 + y / 2) % 2 == 0) ? Color(1, 0, 1, 1) : Color::black());
  return t;
}

class HeadlessDevice final : public RenderDevice {
 public:
  ~HeadlessDevice() override {
    Detach();
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool Open(int width, int height, std::string& error) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kDeviceFormat);
    if (!surface_) {
      error = Format("no {0}x{1} surface: {2}", width, height, SDL_GetError());
      return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface_);
    if (!r) {
      error = Format("no software renderer: {0}", SDL_GetError());
      return false;
    }
    return Attach(r, width, height, error);
  }
  bool headless() const override { return true; }
  void Present() override { SDL_RenderFlush(sdl()); }
  SDL_Surface* screenSurface() const override { return surface_; }
  void SyncSize(int& width, int& height) override {
    width = std::clamp(width, 1, Texture2D::kMaxSide);
    height = std::clamp(height, 1, Texture2D::kMaxSide);
    if (width == width_ && height == height_) return;
    // The software renderer draws into one fixed surface: make both anew.
    Detach();
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    std::string error;
    if (!Open(width, height, error)) Debug::LogError(Format("Render: the headless screen cannot be resized: {0}", error));
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

// The system libraries behind SDL's video (dbus, X11, the GL driver) keep
// allocations for the life of the process, some in libraries SDL unloads
// again; they are not ours to free, so the leak checker leaves out what the
// main thread allocates while a window is open (address-sanitizer builds).
struct SystemLibraryAllocations {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler disabler;
#endif
};

class WindowDevice final : public RenderDevice {
  // First member: its scope spans the window's whole life, the destructor's body included.
  [[maybe_unused]] SystemLibraryAllocations systemLibraries_;

 public:
  ~WindowDevice() override {
    Detach();
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool Open(int width, int height, const std::string& title, bool vsync, std::string& error) {
    // The host owns the process's signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a display server gives a window someone can see: without one, SDL
    // would settle for an invisible offscreen one, and headless is what is meant.
    if (!std::getenv("SDL_VIDEODRIVER")) {
      std::string drivers;
      if (const char* x = std::getenv("DISPLAY"); x && *x) drivers = "x11";
      if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) {
        error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    video_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = SDL_GetError();
      return false;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(window_, -1, flags);
    if (!r) r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!r) {
      error = SDL_GetError();
      return false;
    }
    int w = width, h = height;
    SDL_GetRendererOutputSize(r, &w, &h);
    return Attach(r, w, h, error);
  }
  bool headless() const override { return false; }
  void Present() override { SDL_RenderPresent(sdl()); }
  void SyncSize(int& width, int& height) override {
    int w = width_, h = height_;
    if (SDL_GetRendererOutputSize(sdl(), &w, &h) == 0 && w > 0 && h > 0) width_ = w, height_ = h;
    width = width_;
    height = height_;
  }

 private:
  SDL_Window* window_ = nullptr;
  bool video_ = false;
};

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::CreateHeadless(int width, int height, std::string& error) {
  auto device = std::make_unique<HeadlessDevice>();
  if (!device->Open(std::clamp(width, 1, Texture2D::kMaxSide), std::clamp(height, 1, Texture2D::kMaxSide), error))
    return nullptr;
  return device;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateWindowed(int width, int height, const std::string& title, bool vsync,
                                                           std::string& error) {
  auto device = std::make_unique<WindowDevice>();
  if (!device->Open(std::max(1, width), std::max(1, height), title, vsync, error)) return nullptr;
  return device;
}

RenderDevice::~RenderDevice() { Detach(); }

bool RenderDevice::Attach(SDL_Renderer* renderer, int width, int height, std::string& error) {
  renderer_ = renderer;
  width_ = width;
  height_ = height;
  life_ = std::make_shared<Life>();
  life_->renderer = renderer;
  if (SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (!errorTexture_) errorTexture_ = MakeErrorSign();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

void RenderDevice::Detach() {
  target_.reset();
  // Expire the copies' handle first: SDL frees their textures with the renderer.
  life_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

std::string RenderDevice::rendererName() const {
  SDL_RendererInfo info;
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
  return info.name;
}

int RenderDevice::liveTextures() const { return life_ ? life_->liveTextures : 0; }

SDL_Texture* RenderDevice::Prepare(Texture2D* texture) {
  if (!texture || texture->IsDestroyed() || texture->width() <= 0 || texture->height() <= 0) return nullptr;
  auto* copy = dynamic_cast<SdlTextureCopy*>(texture->deviceTexture());
  if (copy && copy->OnDevice(life_) && copy->version == texture->version()) return copy->texture;
  const int w = texture->width(), h = texture->height();
  SDL_Texture* sdlTexture = nullptr;
  if (copy && copy->OnDevice(life_) && copy->texture && copy->width == w && copy->height == h) {
    sdlTexture = copy->texture;  // same size: update in place
  } else {
    sdlTexture = SDL_CreateTexture(renderer_, kDeviceFormat, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!sdlTexture) {
      Debug::LogError(Format("Render: texture {0} ({1}x{2}) cannot go on the device: {3}", texture->name(), w, h,
                             SDL_GetError()));
      // Remember the failure for this version so the log says it once.
      texture->SetDeviceTexture(std::make_unique<SdlTextureCopy>(life_, nullptr, texture->version(), w, h));
      return nullptr;
    }
    SDL_SetTextureBlendMode(sdlTexture, SDL_BLENDMODE_BLEND);
    texture->SetDeviceTexture(std::make_unique<SdlTextureCopy>(life_, sdlTexture, texture->version(), w, h));
    copy = static_cast<SdlTextureCopy*>(texture->deviceTexture());
  }
  const Texture2D& pixelsOf = *texture;
  const int pitch = w * 4;
  convertScratch_.resize(static_cast<size_t>(pitch) * h);
  if (SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, pixelsOf.pixels().data(), pitch, kDeviceFormat,
                        convertScratch_.data(), pitch) != 0 ||
      SDL_UpdateTexture(sdlTexture, nullptr, convertScratch_.data(), pitch) != 0) {
    Debug::LogError(Format("Render: texture {0} cannot be uploaded: {1}", texture->name(), SDL_GetError()));
    copy->version = texture->version();
    return nullptr;
  }
  copy->version = texture->version();
  ++uploads_;
  return sdlTexture;
}

SDL_Texture* RenderDevice::PrepareTarget(RenderTexture* target) {
  auto* copy = dynamic_cast<SdlTextureCopy*>(target->deviceTexture());
  if (copy && copy->OnDevice(life_)) return copy->texture;
  SDL_Texture* t = SDL_CreateTexture(renderer_, kDeviceFormat, SDL_TEXTUREACCESS_TARGET, target->width(), target->height());
  if (!t) {
    Debug::LogError(Format("Render: render texture {0} ({1}x{2}) cannot be made: {3}", target->name(), target->width(),
                           target->height(), SDL_GetError()));
    target->SetDeviceTexture(std::make_unique<SdlTextureCopy>(life_, nullptr, 0, target->width(), target->height()));
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  target->SetDeviceTexture(std::make_unique<SdlTextureCopy>(life_, t, 0, target->width(), target->height()));
  // A new target starts clear.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, t);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_SetRenderTarget(renderer_, previous);
  return t;
}

bool RenderDevice::SetTarget(RenderTexture* target) {
  if (target && target->IsDestroyed()) target = nullptr;
  SDL_Texture* t = nullptr;
  if (target && !(t = PrepareTarget(target))) {
    SDL_SetRenderTarget(renderer_, nullptr);
    target_.reset();
    return false;
  }
  if (SDL_SetRenderTarget(renderer_, t) != 0) {
    Debug::LogError(Format("Render: cannot draw into {0}: {1}", target ? target->name() : "the screen", SDL_GetError()));
    return false;
  }
  target_ = Ref<RenderTexture>(target);
  return true;
}

int RenderDevice::targetWidth() const { return target_ ? target_->width() : width_; }
int RenderDevice::targetHeight() const { return target_ ? target_->height() : height_; }

void RenderDevice::Fill(PixelRect rect, Color color) {
  Color32 c = Color32::From(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  if (rect.x <= 0 && rect.y <= 0 && rect.width >= targetWidth() && rect.height >= targetHeight()) {
    SDL_RenderClear(renderer_);
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_Rect r{rect.x, rect.y, rect.width, rect.height};
  SDL_RenderFillRect(renderer_, &r);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void RenderDevice::SetClip(PixelRect rect) {
  if (rect.width <= 0 || rect.height <= 0) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  SDL_Rect r{rect.x, rect.y, rect.width, rect.height};
  SDL_RenderSetClipRect(renderer_, &r);
}

bool RenderDevice::SdlGeometry(SDL_Texture* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                               int indexCount) {
  if (indexCount <= 0) return true;
  return SDL_RenderGeometryRaw(renderer_, texture, &vertices[0].position.x, sizeof(RenderVertex),
                               reinterpret_cast<const SDL_Color*>(&vertices[0].color), sizeof(RenderVertex),
                               &vertices[0].uv.x, sizeof(RenderVertex), vertexCount, indices, indexCount,
                               sizeof(int)) == 0;
}

bool RenderDevice::DrawTriangles(Texture2D* texture, const RenderVertex* vertices, int vertexCount, const int* indices,
                                 int indexCount) {
  if (vertexCount <= 0 || indexCount <= 0) return true;
  ++drawCalls_;
  if (!texture) return DrawUntextured(vertices, vertexCount, indices, indexCount);
  SDL_Texture* t = Prepare(texture);
  if (!t) t = Prepare(errorTexture_.get());
  return SdlGeometry(t, vertices, vertexCount, indices, indexCount);
}

bool RenderDevice::DrawUntextured(const RenderVertex* vertices, int vertexCount, const int* indices, int indexCount) {
  SDL_Surface* surface = target_ ? nullptr : screenSurface();
  // SDL refuses the whole draw for an index out of range; so does the device.
  for (int i = 0; i < indexCount && surface; ++i)
    if (indices[i] < 0 || indices[i] >= vertexCount) surface = nullptr;
  if (surface) {
    float sx = 1, sy = 1;
    SDL_Rect viewport;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderGetViewport(renderer_, &viewport);
    // The device's own fills assume what it sets up itself: no scale, the whole surface as viewport.
    if (sx != 1 || sy != 1 || viewport.x != 0 || viewport.y != 0 || viewport.w != surface->w ||
        viewport.h != surface->h || surface->format->format != kDeviceFormat)
      surface = nullptr;
  }
  // Opaque triangles need no blending (what SDL would blend gives the same pixels).
  bool opaque = true;
  for (int i = 0; i < vertexCount && opaque; ++i) opaque = vertices[i].color.a == 255;
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  bool ok = true;
  if (!surface) {
    ok = SdlGeometry(nullptr, vertices, vertexCount, indices, indexCount);
  } else {
    // Pairs of triangles are taken in order as SDL's software renderer takes
    // them; what isn't a rectangle goes to SDL in runs.
    SDL_Rect clip{0, 0, surface->w, surface->h};
    if (SDL_RenderIsClipEnabled(renderer_)) {
      SDL_Rect c;
      SDL_RenderGetClipRect(renderer_, &c);
      if (!SDL_IntersectRect(&c, &clip, &clip)) clip = {0, 0, 0, 0};
    }
    int run = 0;        // first index not yet drawn
    int previous = -1;  // first index of the triangle that may pair with the next
    const int whole = indexCount - indexCount % 3;
    for (int t = 0; t < whole; t += 3) {
      PixelRect rect;
      Color32 color;
      const DevicePair pair =
          previous >= 0 ? DevicePairOf(vertices, indices + previous, indices + t, rect, color) : DevicePair::Triangles;
      if (pair == DevicePair::Triangles) {
        previous = t;
        continue;
      }
      ok = SdlGeometry(nullptr, vertices, vertexCount, indices + run, previous - run) && ok;
      if (pair == DevicePair::Rectangle) {
        SDL_RenderFlush(renderer_);  // what was queued before lands first
        DeviceBlendFill(surface, rect, clip, color);
      }
      run = t + 3;
      previous = -1;
    }
    ok = SdlGeometry(nullptr, vertices, vertexCount, indices + run, indexCount - run) && ok;
  }
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  return ok;
}

bool RenderDevice::ReadPixels(RenderTexture* source, PixelRect rect, std::vector<uint8_t>& out) {
  Ref<RenderTexture> previous = target_;
  if (source != target_.get() && !SetTarget(source)) {
    SetTarget(previous.get());
    return false;
  }
  const int h = targetHeight();
  SDL_Rect r{rect.x, h - rect.y - rect.height, rect.width, rect.height};
  const size_t rowBytes = static_cast<size_t>(rect.width) * 4;
  std::vector<uint8_t> topDown(rowBytes * static_cast<size_t>(rect.height));
  bool ok = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, topDown.data(), static_cast<int>(rowBytes)) == 0;
  if (!ok) Debug::LogError(Format("Render: reading pixels failed: {0}", SDL_GetError()));
  if (source != previous.get()) SetTarget(previous.get());
  if (!ok) return false;
  out.resize(topDown.size());
  for (int row = 0; row < rect.height; ++row)
    std::memcpy(&out[static_cast<size_t>(row) * rowBytes], &topDown[static_cast<size_t>(rect.height - 1 - row) * rowBytes],
                rowBytes);
  return true;
}

}  // namespace engine
