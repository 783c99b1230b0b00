/*
 * Places a view in the world, draws it into a texture or the screen, and converts points between
 * world, viewport and screen space. Enabling a camera registers it as a view with its world's
 * RenderSystem, and disabling it removes it again. RenderInto is the drawing path: it picks the
 * target, clips and clears the camera's part, collects what the culling mask lets through into a
 * pass, then draws that pass. The conversions share HalfExtents for the size of the view and
 * pixelRect for the part of the target, so both follow the same rect_, aspect and target.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// Smallest distance from the camera's plane that a perspective projection divides by.
constexpr float kMinDepth = 1e-5f;
}

// Nothing is cached: each call searches the current world again, and the result is null when there
// is no world or no match.
Camera* Camera::main() {
  World* w = World::Current();
  if (!w) return nullptr;
  for (Camera* c : w->FindObjectsOfType<Camera>(false))
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  World* w = World::Current();
  std::vector<Camera*> out;
  if (!w) return out;
  for (Camera* c : w->FindObjectsOfType<Camera>(false))
    if (c->isActiveAndEnabled()) out.push_back(c);
  // The sort is stable, so cameras of equal depth keep the order in which the world listed them.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  return out;
}

// The texture's own size wins; otherwise the size comes from the screen state of the camera's
// world, looked up with a null world when the camera has no object.
int Camera::targetPixelWidth() const {
  if (const RenderTexture* rt = targetTexture_.get()) return rt->width();
  return Screen::StateOf(gameObject() ? gameObject()->world() : nullptr).width;
}
int Camera::targetPixelHeight() const {
  if (const RenderTexture* rt = targetTexture_.get()) return rt->height();
  return Screen::StateOf(gameObject() ? gameObject()->world() : nullptr).height;
}

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(targetPixelWidth()), h = static_cast<float>(targetPixelHeight());
  // Position and size are rounded separately, so together they can pass the target's edge by a
  // pixel: on a target 5 wide, x 0.5 and width 0.5 both round from 2.5 to 3, which ends at 6.
  // RenderInto trims this.
  return {std::round(rect_.x * w), std::round(rect_.y * h), std::round(rect_.width * w), std::round(rect_.height * h)};
}

// At least one pixel, so screen conversions never divide by zero.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(pixelRect().width)); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(pixelRect().height)); }

void Camera::set_rect(Rect r) {
  // The finite test comes first because clamp lets NaN through; NaN and both infinities become 0.
  auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  const float x0 = unit(r.x), y0 = unit(r.y);
  // The far edges are clamped, not the size, so a rect hanging over the side loses the part
  // outside: x -0.25 with width 0.5 becomes x 0 with width 0.25. A negative size ends up as 0.
  const float x1 = unit(r.x + r.width), y1 = unit(r.y + r.height);
  rect_ = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void Camera::OnEnable() {
  if (RenderSystem* rs = RenderSystem::Of(gameObject()->world())) rs->AddView(this);
}

void Camera::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Of(gameObject()->world())) rs->RemoveView(this);
}

// Unlike RenderInto, this first asks the system to make sure a device exists, and does nothing if
// that fails.
void Camera::Render() {
  RenderSystem* rs = RenderSystem::Of(gameObject()->world());
  if (!rs || !rs->EnsureDevice()) return;
  RenderInto(*rs);
}

// Returns what the pass's Draw reports, or 0 when there is no working device, the target can't be
// set or the visible part is empty.
int Camera::RenderInto(RenderSystem& system) {
  RenderDevice* device = system.device();
  if (!device || !device->ok() || !device->SetTarget(targetTexture_.get())) return 0;
  const int tw = device->targetWidth(), th = device->targetHeight();
  const Rect r = pixelRect();
  PixelRect vp{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height)};
  // Trims the rounded rect to the real target: x 3 and width 3 on a target 5 wide leave width 2.
  vp.width = std::min(vp.width, tw - vp.x);
  vp.height = std::min(vp.height, th - vp.y);
  if (vp.width <= 0 || vp.height <= 0) return 0;
  // Rects here count y from the bottom while the device counts from the top, so y is flipped: on a
  // target 600 high, y 0 and height 200 give a device y of 400.
  const PixelRect onDevice{vp.x, th - vp.y - vp.height, vp.width, vp.height};
  device->SetClip(onDevice);
  // With Depth or Nothing the pixels already in the target stay, which lets a camera draw over an
  // earlier one.
  if (clearFlags_ == CameraClearFlags::SolidColor || clearFlags_ == CameraClearFlags::Skybox)
    device->Fill(onDevice, backgroundColor_);

  // The pass gets the camera's settings by value, together with the trimmed viewport in bottom-up
  // coordinates, not the flipped device rect.
  PassView view;
  view.camera = this;
  view.position = transform()->position();
  view.rotation = transform()->rotation();
  view.orthographic = orthographic_;
  view.orthographicSize = orthographicSize_;
  view.fieldOfView = fieldOfView_;
  view.aspect = aspect();
  view.nearClip = nearClipPlane_;
  view.farClip = farClipPlane_;
  view.cullingMask = cullingMask_;
  view.viewport = vp;
  view.targetWidth = tw;
  view.targetHeight = th;
  RenderPass& pass = system.AcquirePass();
  pass.Begin(view, device->errorTexture());
  for (Renderer* renderer : system.renderers())
    if (renderer->isActiveAndEnabled() && pass.SeesLayer(renderer->gameObject()->layer())) renderer->Collect(pass);
  // The queue is only read here, so each camera drawing in the frame finds the same meshes.
  for (const RenderSystem::MeshDraw& draw : system.queuedMeshes())
    if (draw.mesh && pass.SeesLayer(draw.layer))
      pass.SubmitMesh(*draw.mesh, draw.position, draw.rotation, draw.scale, draw.material.get(), {});
  system.RunSubmitters(pass);
  // Draw has to come after the renderers, queued meshes and submitters have all added their share,
  // and before the pass is handed back.
  const int calls = pass.Draw(*device);
  system.ReleasePass();
  device->SetClip({});
  device->SetTarget(nullptr);
  return calls;
}

float Camera::aspect() const {
  if (aspect_) return *aspect_;
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

// In perspective the half height is tan(half the angle) times depth: 60 degrees at depth 10 gives
// about 5.77, and an aspect of 2 makes the half width about 11.55. Orthographic views ignore
// depth.
Vector2 Camera::HalfExtents(float depth) const {
  float halfHeight = orthographic_ ? orthographicSize_
                                   : std::tan(fieldOfView_ * 0.5f * Quaternion::kDegToRad) * depth;
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform* t = transform();
  Vector3 v = t->rotation().Inverse() * (world - t->position());
  // Only the divisor is replaced near the plane; the returned z stays the true depth. A negative z
  // is kept, which makes the half extents negative and mirrors the point.
  float depth = orthographic_ ? 1.0f : (std::fabs(v.z) < kMinDepth ? kMinDepth : v.z);
  Vector2 half = HalfExtents(depth);
  // A view with no extent puts the point at the centre, 0.5, instead of dividing by zero.
  float nx = half.x != 0 ? v.x / half.x : 0;
  float ny = half.y != 0 ? v.y / half.y : 0;
  return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, v.z};
}

// Reverses WorldToViewportPoint, reading viewport.z as the depth: orthographic with size 5 and
// aspect 2, viewport x 1 maps to 10 units right of the camera.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Vector2 half = HalfExtents(viewport.z);
  Vector3 v{(viewport.x * 2 - 1) * half.x, (viewport.y * 2 - 1) * half.y, viewport.z};
  const Transform* t = transform();
  return t->position() + t->rotation() * v;
}

// Measured from the camera's own part of the target: with the part starting at 400 and 400 wide,
// screen x 600 gives 0.5.
Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  return {(screen.x - r.x) / static_cast<float>(pixelWidth()), (screen.y - r.y) / static_cast<float>(pixelHeight()),
          screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * static_cast<float>(pixelWidth()), r.y + viewport.y * static_cast<float>(pixelHeight()),
          viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane_});
  const Transform* t = transform();
  // Orthographic rays are parallel, so only their origin depends on the point.
  if (orthographic_) return Ray(onNear, t->rotation() * Vector3::forward());
  // A second point one unit deeper on the same line of sight gives the perspective direction.
  Vector3 farther = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane_ + 1});
  return Ray(onNear, farther - onNear);
}

// The incoming z has no effect, since the ray starts at the near plane.
Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Camera>("engine", "Camera")
      .Base<Behaviour>()
      .StaticProperty("main", [] { return Camera::main(); })
      .Property("orthographic", &Camera::orthographic, &Camera::set_orthographic)
      .Property("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize)
      .Property("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView)
      .Property("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane)
      .Property("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane)
      .Property("aspect", &Camera::aspect, &Camera::set_aspect)
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("pixelRect", &Camera::pixelRect)
      .Property("clearFlags", &Camera::clearFlags, &Camera::set_clearFlags)
      .Property("backgroundColor", &Camera::backgroundColor, &Camera::set_backgroundColor)
      .Property("cullingMask", &Camera::cullingMask, &Camera::set_cullingMask)
      .Property("depth", &Camera::depth, &Camera::set_depth)
      .Property("rect", &Camera::rect, &Camera::set_rect)
      .Property("targetTexture", &Camera::targetTexture, &Camera::set_targetTexture)
      .StaticProperty("allCameras", [] { return Camera::allCameras(); })
      .StaticProperty("allCamerasCount", [] { return static_cast<int>(Camera::allCameras().size()); })
      .Method("Render", &Camera::Render)
      .Method("ResetAspect", &Camera::ResetAspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, {"position"})
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, {"position"})
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint, {"position"})
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint, {"position"})
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint, {"position"})
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint, {"position"})
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay, {"pos"})
      .Method("ViewportPointToRay", &Camera::ViewportPointToRay, {"pos"});
  EnumBuilder<CameraClearFlags>("engine", "CameraClearFlags")
      .Member("Skybox", CameraClearFlags::Skybox)
      .Member("SolidColor", CameraClearFlags::SolidColor)
      .Member("Depth", CameraClearFlags::Depth)
      .Member("Nothing", CameraClearFlags::Nothing);
}
