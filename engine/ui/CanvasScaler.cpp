/*
 * Works out how many screen pixels one canvas unit covers and keeps the canvas on the same object
 * laid out with that factor. The setters only store their values; the refresh made on enable and
 * on each update is what brings them to the canvas, which asks for the factor while it lays out.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void CanvasScaler::set_referenceResolution(Vector2 v) {
  // Each axis is corrected on its own, which keeps the divisors in ComputeScaleFactor above zero.
  referenceResolution_ = {v.x > 0 ? v.x : 1.0f, v.y > 0 ? v.y : 1.0f};
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  if (mode_ != ScaleMode::ScaleWithScreenSize) return scaleFactor_;
  const float rx = screen.x / referenceResolution_.x;
  const float ry = screen.y / referenceResolution_.y;
  float f = 1;
  switch (matchMode_) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // The floor keeps a zero-sized screen from giving a logarithm of minus infinity.
      const float lx = std::log2(std::max(rx, 1e-6f));
      const float ly = std::log2(std::max(ry, 1e-6f));
      // Blending exponents makes doubling and halving cancel out. With reference 800x600, screen
      // 1600x300 and match 0.5, the ratios 2 and 0.5 give logs 1 and -1, so the factor is 1, where
      // a plain average would give 1.25.
      f = std::pow(2.0f, lx + (ly - lx) * match_);
      break;
    }
    case ScreenMatchMode::Expand:
      f = std::min(rx, ry);
      break;
    case ScreenMatchMode::Shrink:
      f = std::max(rx, ry);
      break;
  }
  // A zero screen under Expand ends here with a ratio of 0 and yields 1, so the result is always
  // positive and finite.
  return f > 0 && std::isfinite(f) ? f : 1.0f;
}

Vector2 CanvasScaler::rectSize() const {
  RectTransform* rt = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
  // Without an object or a RectTransform the size is zero.
  return rt ? rt->rect().size() : Vector2{};
}

void CanvasScaler::OnEnable() {
  if (auto* c = GetComponent<Canvas>()) c->Refresh();
}

void CanvasScaler::Update() {
  if (auto* c = GetComponent<Canvas>()) c->Refresh();
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<CanvasScaler::ScaleMode>("engine", "ScaleMode")
      .Member("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize)
      .Member("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize)
      .Member("ConstantPhysicalSize", CanvasScaler::ScaleMode::ConstantPhysicalSize);
  EnumBuilder<CanvasScaler::ScreenMatchMode>("engine", "ScreenMatchMode")
      .Member("MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight)
      .Member("Expand", CanvasScaler::ScreenMatchMode::Expand)
      .Member("Shrink", CanvasScaler::ScreenMatchMode::Shrink);
  ClassBuilder<CanvasScaler>("engine", "CanvasScaler")
      .Base<Behaviour>()
      .Property("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::set_uiScaleMode)
      .Property("referenceResolution", &CanvasScaler::referenceResolution, &CanvasScaler::set_referenceResolution)
      .Property("screenMatchMode", &CanvasScaler::screenMatchMode, &CanvasScaler::set_screenMatchMode)
      .Property("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, &CanvasScaler::set_matchWidthOrHeight)
      .Property("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::set_scaleFactor)
      .Property("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit,
                &CanvasScaler::set_referencePixelsPerUnit)
      .Property("rectSize", &CanvasScaler::rectSize);
}
