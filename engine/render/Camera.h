#pragma once
// Camera: a view into the world from its object's transform, looking along
// the transform's forward axis (+z) with +y up.
//
// Projection: orthographic (orthographicSize is half the view height in world
// units) or perspective (fieldOfView is the vertical angle in degrees). The
// view's width is its height times `aspect`, which follows the screen
// (pixelWidth / pixelHeight) until a script sets it (ResetAspect goes back).
// The transform's scale plays no part.
//
// Coordinates: screen points are pixels from the bottom-left corner of the
// screen of the camera's world (Screen), with z the depth along the view in
// world units; viewport points are the same over 0..1. In perspective a point
// on the camera's plane projects through a tiny positive depth instead of a
// division by zero; points behind the camera project mirrored, with z < 0.
//
// Camera::main() is the first enabled camera, in hierarchy order, on an active
// object tagged "MainCamera". Nothing renders yet: the camera only answers
// projection questions.
#include <optional>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics3d/Ray.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Camera : public Behaviour {
 public:
  static Camera* main();

  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool v) { orthographic_ = v; }
  float orthographicSize() const { return orthographicSize_; }
  void set_orthographicSize(float v) { orthographicSize_ = v; }
  float fieldOfView() const { return fieldOfView_; }
  void set_fieldOfView(float v) { fieldOfView_ = v; }
  float nearClipPlane() const { return nearClipPlane_; }
  void set_nearClipPlane(float v) { nearClipPlane_ = v; }
  float farClipPlane() const { return farClipPlane_; }
  void set_farClipPlane(float v) { farClipPlane_ = v; }
  float aspect() const;
  void set_aspect(float v) { aspect_ = v; }
  void ResetAspect() { aspect_.reset(); }

  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the screen point, into the view.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

 private:
  // Half extents of the view at `depth` (perspective grows with depth).
  Vector2 HalfExtents(float depth) const;

  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  std::optional<float> aspect_;
};

}  // namespace engine
