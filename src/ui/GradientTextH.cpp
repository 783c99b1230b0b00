/*
 * Recolours a text's mesh from left to right: ModifyMesh takes the vertices out as one stream,
 * ApplyGradient measures their x range and writes a blended colour into each, and the stream then
 * replaces the mesh. SetColor and the reflected colour properties only store byte colours and mark
 * the graphic dirty, so a new colour shows at the next ModifyMesh. While txt is set, that pass
 * also overwrites the alpha of both stored colours.
 */
#include "src/ui/GradientTextH.h"

#include <algorithm>
#include <string>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/ui/UIColors.h"

namespace {

engine::Color32 GradientParsedColor(const std::string& text) {
  engine::Color c = engine::Color::clear();
  UIColors::TryParseHtmlString(text, c);
  return UIColors::ToBytes(c);
}

// Needs t within 0..1, which the caller's clamp ensures, so the result fits a byte. The fraction
// is cut off: 0 to 255 at t = 0.5 gives 127.
uint8_t GradientLerpByte(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t);
}

}  // namespace

// animationAlpha is read only here: switching it later neither fetches nor drops txt until the
// next enable.
void GradientTextH::OnEnable() {
  BaseMeshEffect::OnEnable();
  if (animationAlpha) txt = GetComponent<engine::Text>();
}

void GradientTextH::SetColor(const std::optional<std::string>& myleftColor,
                             const std::optional<std::string>& myrightColor) {
  if (myleftColor) leftColor = GradientParsedColor(*myleftColor);
  if (myrightColor) rightColor = GradientParsedColor(*myrightColor);
  MarkGraphicDirty();
}

void GradientTextH::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActive()) return;
  std::vector<engine::UIVertex> stream;
  vh.GetUIVertexStream(stream);
  ApplyGradient(stream, 0, static_cast<int>(stream.size()));
  // Cleared first, so the coloured stream takes the place of the old vertices instead of being
  // added to them.
  vh.Clear();
  vh.AddUIVertexTriangleStream(stream);
}

void GradientTextH::ApplyGradient(std::vector<engine::UIVertex>& vertexList, int /*start*/, int end) {
  engine::Debug::Log(std::to_string(end));
  end = std::min(end, static_cast<int>(vertexList.size()));
  // Starting both at 0 widens the range: vertices from x = 50 to 150 give 0..150, so the leftmost
  // one already has t = 0.33.
  float maxX = 0, minX = 0;
  for (int i = 0; i < end; ++i) {
    const float x = vertexList[static_cast<size_t>(i)].position.x;
    if (x > maxX)
      maxX = x;
    else if (x < minX)
      minX = x;
  }
  if (txt) {
    const auto a = static_cast<uint8_t>(std::clamp(txt->color().a, 0.0f, 1.0f) * 255.0f);
    leftColor.a = a;
    rightColor.a = a;
  }
  const float range = maxX - minX;
  for (int i = 0; i < end; ++i) {
    engine::UIVertex& v = vertexList[static_cast<size_t>(i)];
    // A range of zero (every vertex at x = 0) takes the left colour.
    const float t = range > 0 ? std::clamp((v.position.x - minX) / range, 0.0f, 1.0f) : 0.0f;
    v.color = {GradientLerpByte(leftColor.r, rightColor.r, t), GradientLerpByte(leftColor.g, rightColor.g, t),
               GradientLerpByte(leftColor.b, rightColor.b, t), GradientLerpByte(leftColor.a, rightColor.a, t)};
  }
}

// Script and content-file description. Colours are the byte colours seen as float colours.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GradientTextH>("", "GradientTextH")
      .Base<BaseMeshEffect>()
      .Property("leftColor", [](const GradientTextH& g) { return UIColors::ToFloats(g.leftColor); },
                [](GradientTextH& g, Color c) {
                  g.leftColor = UIColors::ToBytes(c);
                  g.MarkGraphicDirty();
                })
      .Property("rightColor", [](const GradientTextH& g) { return UIColors::ToFloats(g.rightColor); },
                [](GradientTextH& g, Color c) {
                  g.rightColor = UIColors::ToBytes(c);
                  g.MarkGraphicDirty();
                })
      .Field("animationAlpha", &GradientTextH::animationAlpha)
      .Field("txt", &GradientTextH::txt)
      .Method("SetColor", &GradientTextH::SetColor, {"myleftColor", "myrightColor"});
}
