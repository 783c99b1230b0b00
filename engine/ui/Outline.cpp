/*
 * Surrounds a graphic with a coloured edge by rewriting its vertex stream. ModifyMesh emits four
 * tinted, shifted copies of the vertices and then the untouched originals, so the stream grows
 * fivefold. The setters store their value first and then mark the graphic dirty, and ModifyMesh
 * reads those stored values.
 */
#include "engine/ui/Outline.h"

#include <cmath>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

void Outline::set_effectColor(Color c) {
  effectColor_ = c;
  MarkGraphicDirty();
}

void Outline::set_effectDistance(Vector2 d) {
  // Kept within a sane range so a huge value can't push geometry off to infinity.
  auto clampDistance = [](float v) { return std::isfinite(v) ? (v > 600 ? 600 : (v < -600 ? -600 : v)) : 0.0f; };
  // A NaN or infinite component becomes 0, while 750 becomes 600.
  effectDistance_ = {clampDistance(d.x), clampDistance(d.y)};
  MarkGraphicDirty();
}

void Outline::set_useGraphicAlpha(bool v) {
  useGraphicAlpha_ = v;
  MarkGraphicDirty();
}

void Outline::ModifyMesh(std::vector<UIVertex>& stream) {
  const std::vector<UIVertex> original = std::move(stream);
  std::vector<UIVertex>& out = stream;
  // A moved-from vector has unspecified contents, so it is cleared before being refilled.
  out.clear();
  out.reserve(original.size() * 5);
  const Color32 c = Color32::From(effectColor_);
  const float dx = effectDistance_.x, dy = effectDistance_.y;
  for (const Vector2 shift : {Vector2{dx, dy}, Vector2{dx, -dy}, Vector2{-dx, dy}, Vector2{-dx, -dy}}) {
    for (UIVertex v : original) {
      v.position.x += shift.x;
      v.position.y += shift.y;
      // The product is computed as int, so it can't overflow a byte: alphas 128 and 128 give 16384
      // / 255 = 64.
      const uint8_t a = useGraphicAlpha_ ? static_cast<uint8_t>(c.a * v.color.a / 255) : c.a;
      v.color = {c.r, c.g, c.b, a};
      out.push_back(v);
    }
  }
  // The originals go last so that they draw over the copies.
  out.insert(out.end(), original.begin(), original.end());
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Outline>("engine", "Outline")
      .Base<BaseMeshEffect>()
      .Property("effectColor", &Outline::effectColor, &Outline::set_effectColor)
      .Property("effectDistance", &Outline::effectDistance, &Outline::set_effectDistance)
      .Property("useGraphicAlpha", &Outline::useGraphicAlpha, &Outline::set_useGraphicAlpha);
}
