#pragma once
// CanvasScaler: sets the scale factor of the canvas on its object from the
// screen's size (`engine.CanvasScaler` for scripts).
//  - ConstantPixelSize: scaleFactor (default 1);
//  - ScaleWithScreenSize: the screen against referenceResolution, by
//    screenMatchMode: MatchWidthOrHeight blends the width and height ratios
//    logarithmically by matchWidthOrHeight (0 width, 1 height); Expand takes
//    the smaller ratio, Shrink the larger;
//  - ConstantPhysicalSize: as ConstantPixelSize (no physical screen size here).
// The canvas asks for the factor whenever it lays out (Canvas::Refresh), so
// the canvas's rectangle is always the screen divided by it: the
// reference resolution's shape, stretched to the screen's shape.
#include "engine/core/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class CanvasScaler : public Behaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode() const { return mode_; }
  void set_uiScaleMode(ScaleMode m) { mode_ = m; }
  Vector2 referenceResolution() const { return referenceResolution_; }
  void set_referenceResolution(Vector2 v);
  ScreenMatchMode screenMatchMode() const { return matchMode_; }
  void set_screenMatchMode(ScreenMatchMode m) { matchMode_ = m; }
  float matchWidthOrHeight() const { return match_; }
  void set_matchWidthOrHeight(float v) { match_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float v) { scaleFactor_ = v > 0 ? v : 1; }
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void set_referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v > 0 ? v : 100; }

  // The factor for a screen of `screen` pixels.
  float ComputeScaleFactor(Vector2 screen) const;
  // The size of the canvas rectangle this scaler's canvas has (its RectTransform).
  Vector2 rectSize() const;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  ScaleMode mode_ = ScaleMode::ConstantPixelSize;
  Vector2 referenceResolution_{800, 600};
  ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float match_ = 0;
  float scaleFactor_ = 1;
  float referencePixelsPerUnit_ = 100;
};

}  // namespace engine
