#pragma once
// GradientTextH: a mesh effect that colours a text left to right from
// leftColor to rightColor, replacing the vertex colours. The horizontal
// range is measured from x = 0 as well as the vertices, so it always
// includes the rectangle's pivot. With animationAlpha (when the effect is
// enabled) both colours take the text's alpha, so fades still show.
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderBatch.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Text.h"

class GradientTextH : public engine::BaseMeshEffect {
 public:
  engine::Color32 leftColor{0, 0, 0, 255};
  engine::Color32 rightColor{0, 0, 0, 255};
  bool animationAlpha = false;
  engine::Ref<engine::Text> txt;

  // Each present string is parsed as an HTML-style colour; one that does not
  // parse gives transparent black. An absent one leaves its colour.
  void SetColor(const std::optional<std::string>& myleftColor, const std::optional<std::string>& myrightColor);
  void ModifyMesh(engine::VertexHelper& vh) override;

 protected:
  void OnEnable() override;

 private:
  void ApplyGradient(std::vector<engine::UIVertex>& vertexList, int start, int end);
};
