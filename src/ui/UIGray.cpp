/*
 * Records the colours of a UI subtree once in Start and lets SetGray switch between gray tones and
 * the recorded colours. The four lists are filled only in Start and are empty until then.
 */
#include "src/ui/UIGray.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "src/ui/UIColors.h"

const engine::Vector3 UIGray::colorParm{0.222f, 0.707f, 0.071f};

engine::Color UIGray::ConvertGray(engine::Color rgb) {
  // The weights add up to 1, so white stays white and a gray stays as it is apart from rounding.
  // Pure red gives 0.222.
  const float v = rgb.r * colorParm.x + rgb.g * colorParm.y + rgb.b * colorParm.z;
  return {v, v, v, 1};
}

void UIGray::Start() {
  engine::GameObject* go = gameObject();
  if (!go) return;
  for (engine::Image* img : go->GetComponentsInChildren<engine::Image>(true)) dictImg.emplace_back(img, img->color());
  for (engine::Text* t : go->GetComponentsInChildren<engine::Text>(true)) dictText.emplace_back(t, t->color());
  for (GradientTextV* g : go->GetComponentsInChildren<GradientTextV>(true))
    dictUpDown.emplace_back(g, std::vector<engine::Color>{UIColors::ToFloats(g->topColor), UIColors::ToFloats(g->bottomColor)});
  for (engine::Outline* o : go->GetComponentsInChildren<engine::Outline>(true))
    dictOutLine.emplace_back(o, o->effectColor());
  // Must stay after the recording, or the gray tones would be stored as the originals.
  if (isGray) SetGray(true);
}

void UIGray::SetGray(bool _isGray) {
  isGray = _isGray;
  for (auto& [img, color] : dictImg)
    if (img) img->set_color(_isGray ? engine::Color(0, 0, 0, 1) : engine::Color(1, 1, 1, 1));
  // Gray is computed from the current colour, and setting it twice changes nothing further beyond
  // rounding.
  for (auto& [text, color] : dictText)
    if (text) text->set_color(_isGray ? ConvertGray(text->color()) : color);
  for (auto& [g, colors] : dictUpDown) {
    if (!g) continue;
    if (_isGray) {
      // The gradient holds bytes, hence the round trip: red 255 gives 0.222 * 255 = 56.6, stored
      // as 57.
      g->topColor = UIColors::ToBytes(ConvertGray(UIColors::ToFloats(g->topColor)));
      g->bottomColor = UIColors::ToBytes(ConvertGray(UIColors::ToFloats(g->bottomColor)));
    } else {
      // Index 0 is the top and 1 the bottom, the order used in Start.
      g->topColor = UIColors::ToBytes(colors[0]);
      g->bottomColor = UIColors::ToBytes(colors[1]);
    }
    // The colours are plain fields, so writing them alone doesn't request a redraw.
    g->MarkGraphicDirty();
  }
  for (auto& [o, color] : dictOutLine)
    if (o) o->set_effectColor(_isGray ? ConvertGray(o->effectColor()) : color);
}

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UIGray>("", "UIGray")
      .Base<Behaviour>()
      .Field("isGray", &UIGray::isGray)
      .Method("SetGray", &UIGray::SetGray, {"_isGray"})
      .StaticMethod("ConvertGray", &UIGray::ConvertGray, {"rgb"});
}
