#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
constexpr float kMinDepth = 1e-5f;
}

Camera* Camera::main() {
  World* w = World::Current();
  if (!w) return nullptr;
  for (Camera* c : w->FindObjectsOfType<Camera>(false))
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

// At least one pixel, so screen conversions never divide by zero.
int Camera::pixelWidth() const {
  return std::max(1, Screen::StateOf(gameObject() ? gameObject()->world() : nullptr).width);
}
int Camera::pixelHeight() const {
  return std::max(1, Screen::StateOf(gameObject() ? gameObject()->world() : nullptr).height);
}

float Camera::aspect() const {
  if (aspect_) return *aspect_;
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Vector2 Camera::HalfExtents(float depth) const {
  float halfHeight = orthographic_ ? orthographicSize_
                                   : std::tan(fieldOfView_ * 0.5f * Quaternion::kDegToRad) * depth;
  return {halfHeight * aspect(), halfHeight};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform* t = transform();
  Vector3 v = t->rotation().Inverse() * (world - t->position());
  float depth = orthographic_ ? 1.0f : (std::fabs(v.z) < kMinDepth ? kMinDepth : v.z);
  Vector2 half = HalfExtents(depth);
  float nx = half.x != 0 ? v.x / half.x : 0;
  float ny = half.y != 0 ? v.y / half.y : 0;
  return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Vector2 half = HalfExtents(viewport.z);
  Vector3 v{(viewport.x * 2 - 1) * half.x, (viewport.y * 2 - 1) * half.y, viewport.z};
  const Transform* t = transform();
  return t->position() + t->rotation() * v;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  return {screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  return {viewport.x * static_cast<float>(pixelWidth()), viewport.y * static_cast<float>(pixelHeight()), viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane_});
  const Transform* t = transform();
  if (orthographic_) return Ray(onNear, t->rotation() * Vector3::forward());
  Vector3 farther = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane_ + 1});
  return Ray(onNear, farther - onNear);
}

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
      .Method("ResetAspect", &Camera::ResetAspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, {"position"})
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, {"position"})
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint, {"position"})
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint, {"position"})
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint, {"position"})
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint, {"position"})
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay, {"pos"})
      .Method("ViewportPointToRay", &Camera::ViewportPointToRay, {"pos"});
}
