/*
 * Recolours a text's mesh by height: ModifyMesh measures the y range over the vertex stream, then
 * blends a colour for each vertex and writes it back by index, leaving the rest of the mesh as it
 * was. SetColor and the reflected colour properties store byte colours and mark the graphic dirty;
 * the blending waits for the next ModifyMesh. OnEnable may fetch the text whose alpha is then
 * copied into both stored colours.
 */
#include "src/ui/GradientTextV.h"

#include <algorithm>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "src/ui/UIColors.h"

namespace {

engine::Color32 GradientVParsedColor(const std::string& text) {
  engine::Color c = engine::Color::clear();
  UIColors::TryParseHtmlString(text, c);
  return UIColors::ToBytes(c);
}

// Cuts the fraction off, and relies on t being within 0..1 to stay inside a byte.
uint8_t GradientVLerpByte(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
}

}  // namespace

void GradientTextV::OnEnable() {
  BaseMeshEffect::OnEnable();
  if (animationAlpha) txt = GetComponent<engine::Text>();
}

void GradientTextV::SetColor(const std::optional<std::string>& mytopColor,
                             const std::optional<std::string>& mybottomColor) {
  if (mytopColor) topColor = GradientVParsedColor(*mytopColor);
  if (mybottomColor) bottomColor = GradientVParsedColor(*mybottomColor);
  MarkGraphicDirty();
}

void GradientTextV::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActive() || vh.currentVertCount() == 0) return;
  std::vector<engine::UIVertex> stream;
  vh.GetUIVertexStream(stream);
  if (stream.empty()) return;
  // Both limits start from a real vertex, so the range is exactly the text's own height, wherever
  // its pivot lies. The empty check above is what makes stream[0] valid.
  float maxY = stream[0].position.y, minY = maxY;
  for (size_t i = 1; i < stream.size(); ++i) {
    const float y = stream[i].position.y;
    if (y > maxY)
      maxY = y;
    else if (y < minY)
      minY = y;
  }
  if (txt) {
    // The text's alpha replaces any alpha given through SetColor or the properties, for good: 0.25
    // is stored as 63.
    const auto a = static_cast<uint8_t>(std::clamp(txt->color().a, 0.0f, 1.0f) * 255.0f);
    topColor.a = a;
    bottomColor.a = a;
  }
  const float range = maxY - minY;
  engine::UIVertex v;
  for (int i = 0; i < vh.currentVertCount(); ++i) {
    // Reading the whole vertex before changing its colour keeps its position and other data when
    // it is written back. With heights from -10 to 30, a vertex at y = 0 has t = 0.25.
    vh.PopulateUIVertex(v, i);
    // A flat mesh (one height) takes the bottom colour.
    const float t = range > 0 ? std::clamp((v.position.y - minY) / range, 0.0f, 1.0f) : 0.0f;
    v.color = {GradientVLerpByte(bottomColor.r, topColor.r, t), GradientVLerpByte(bottomColor.g, topColor.g, t),
               GradientVLerpByte(bottomColor.b, topColor.b, t), GradientVLerpByte(bottomColor.a, topColor.a, t)};
    vh.SetUIVertex(v, i);
  }
}

// Script and content-file description. Colours are the byte colours seen as float colours.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GradientTextV>("", "GradientTextV")
      .Base<BaseMeshEffect>()
      .Property("topColor", [](const GradientTextV& g) { return UIColors::ToFloats(g.topColor); },
                [](GradientTextV& g, Color c) {
                  g.topColor = UIColors::ToBytes(c);
                  g.MarkGraphicDirty();
                })
      .Property("bottomColor", [](const GradientTextV& g) { return UIColors::ToFloats(g.bottomColor); },
                [](GradientTextV& g, Color c) {
                  g.bottomColor = UIColors::ToBytes(c);
                  g.MarkGraphicDirty();
                })
      .Field("animationAlpha", &GradientTextV::animationAlpha)
      .Field("txt", &GradientTextV::txt)
      .Method("SetColor", &GradientTextV::SetColor, {"mytopColor", "mybottomColor"});
}
