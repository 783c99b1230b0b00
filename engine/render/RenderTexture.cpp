/*
 * Makes render textures of a usable size and keeps track of which one is the current world's
 * active target. That choice sits in one world service, which active() reads, set_active() writes
 * and ReleaseTemporary() clears when it names the texture being released. No device pixels are
 * made by this code.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// One per world, fetched through World::Service; an empty Ref means the screen is the target.
struct ActiveRenderTarget {
  Ref<RenderTexture> texture;
};
int ClampSide(int v) { return std::clamp(v, 1, Texture2D::kMaxSide); }
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, std::string name)
    : Object(std::move(name)), width_(ClampSide(width)), height_(ClampSide(height)), depth_(depth) {
  // Compares the clamped members with the arguments, so a bad size logs once even when both sides
  // change: 0x64 becomes 1x64.
  if (width_ != width || height_ != height)
    Debug::LogError(Format("RenderTexture: a {0}x{1} render texture is made {2}x{3}", width, height, width_, height_));
}

bool RenderTexture::Create() {
  // Sets only the flag, so IsCreated() turns true before a device copy exists.
  created_ = true;
  return true;
}

RenderTexture* RenderTexture::active() {
  World* w = World::Current();
  return w ? w->Service<ActiveRenderTarget>().texture.get() : nullptr;
}

void RenderTexture::set_active(RenderTexture* rt) {
  // Without a current world the call does nothing.
  if (World* w = World::Current()) w->Service<ActiveRenderTarget>().texture = Ref<RenderTexture>(rt);
}

Ref<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
  // Nothing is pooled: each call makes a new object, so two requests of one size don't share
  // pixels.
  return MakeRef<RenderTexture>(width, height, depth, "TempBuffer");
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
  if (!rt) return;
  // Runs before the destruction, so the service doesn't keep a Ref to a destroyed target.
  if (active() == rt) set_active(nullptr);
  Object::DestroyImmediate(rt);
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RenderTexture>("engine", "RenderTexture")
      .Base<Object>()
      .Constructor([](int width, int height, int depth) { return MakeRef<RenderTexture>(width, height, depth); },
                   {"width", "height", Arg("depth", 0)})
      .Property("width", &RenderTexture::width)
      .Property("height", &RenderTexture::height)
      .Property("depth", &RenderTexture::depth)
      .StaticProperty("active", [] { return RenderTexture::active(); },
                      [](RenderTexture* rt) { RenderTexture::set_active(rt); })
      .Method("Create", &RenderTexture::Create)
      .Method("Release", &RenderTexture::Release)
      .Method("IsCreated", &RenderTexture::IsCreated)
      .Method("DiscardContents", [](RenderTexture&) {})
      .StaticMethod("GetTemporary",
                    [](int width, int height, int depth) { return RenderTexture::GetTemporary(width, height, depth); },
                    {"width", "height", Arg("depthBuffer", 0)})
      .StaticMethod("ReleaseTemporary", [](RenderTexture* rt) { RenderTexture::ReleaseTemporary(rt); }, {"temp"});
}
