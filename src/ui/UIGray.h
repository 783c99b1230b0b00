#pragma once
// UIGray: turns a UI subtree gray and back.
//
// Before its first frame it records, from its own object and every
// descendant (inactive ones included), the images, texts, vertical
// gradients and outlines with their colours; then applies isGray if set.
// Gray: images turn opaque black (their material shows a black vertex
// colour as the grayscale picture), texts, gradient colours and outline
// colours take their gray tone (ConvertGray, alpha 1). Back: images turn
// opaque white, the rest take the colours recorded at start. Objects added
// later are never recoloured; destroyed ones are passed over.
// SetGray before the start only stores the flag (the start applies it).
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "src/ui/GradientTextV.h"

class UIGray : public engine::Behaviour {
 public:
  bool isGray = false;

  void SetGray(bool _isGray);
  // (v, v, v, 1) with v = r·0.222 + g·0.707 + b·0.071.
  static engine::Color ConvertGray(engine::Color rgb);

  int recordedCount() const {
    return static_cast<int>(dictImg.size() + dictText.size() + dictUpDown.size() + dictOutLine.size());
  }

 protected:
  void Start() override;

 private:
  // Insertion-ordered maps: the recolouring follows the order found.
  std::vector<std::pair<engine::Ref<engine::Image>, engine::Color>> dictImg;
  std::vector<std::pair<engine::Ref<engine::Text>, engine::Color>> dictText;
  std::vector<std::pair<engine::Ref<GradientTextV>, std::vector<engine::Color>>> dictUpDown;
  std::vector<std::pair<engine::Ref<engine::Outline>, engine::Color>> dictOutLine;
  static const engine::Vector3 colorParm;
};
