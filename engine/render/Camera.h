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
// object tagged "MainCamera".
//
// Drawing (see RenderSystem.h): each frame every enabled camera draws, from
// the lowest `depth` up, the layers of its `cullingMask` into its target:
// `targetTexture` when set, else the screen. `rect` is the part of the
// target it draws into (normalised, (0, 0, 1, 1) the whole) and pixel sizes,
// aspect and screen points follow that part. Before drawing it clears its
// part to `backgroundColor` unless `clearFlags` says Depth or Nothing.
// Render() draws the camera once, now.
#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics3d/Ray.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"

namespace engine {

// Skybox clears like SolidColor: there is no sky to draw.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour, public RenderView {
 public:
  static Camera* main();
  // The enabled cameras of the current world, in the order they draw.
  static std::vector<Camera*> allCameras();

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
  // The part of the target drawn into, in pixels from its bottom-left corner.
  Rect pixelRect() const;

  CameraClearFlags clearFlags() const { return clearFlags_; }
  void set_clearFlags(CameraClearFlags f) { clearFlags_ = f; }
  Color backgroundColor() const { return backgroundColor_; }
  void set_backgroundColor(Color c) { backgroundColor_ = c; }
  int cullingMask() const { return cullingMask_; }
  void set_cullingMask(int mask) { cullingMask_ = mask; }
  float depth() const { return depth_; }
  void set_depth(float d) { depth_ = d; }
  Rect rect() const { return rect_; }
  // Clamped into (0, 0, 1, 1).
  void set_rect(Rect r);
  RenderTexture* targetTexture() const { return targetTexture_.get(); }
  void set_targetTexture(RenderTexture* rt) { targetTexture_ = Ref<RenderTexture>(rt); }

  // Draws the camera now (making the world's device if it has none).
  void Render();

  float renderDepth() const override { return depth_; }
  bool renderEnabled() const override { return isActiveAndEnabled(); }
  int RenderInto(RenderSystem& system) override;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // From the near plane through the screen point, into the view.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Half extents of the view at `depth` (perspective grows with depth).
  Vector2 HalfExtents(float depth) const;
  // Width and height of the target (render texture or screen).
  int targetPixelWidth() const;
  int targetPixelHeight() const;

  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  std::optional<float> aspect_;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color backgroundColor_ = Color::black();
  int cullingMask_ = -1;
  float depth_ = 0;
  Rect rect_{0, 0, 1, 1};
  Ref<RenderTexture> targetTexture_;
};

}  // namespace engine
