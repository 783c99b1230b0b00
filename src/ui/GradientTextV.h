#pragma once
// GradientTextV: a mesh effect that colours a text bottom to top from
// bottomColor to topColor, replacing the vertex colours in place: the
// highest vertices get topColor, the lowest bottomColor. With
// animationAlpha (when the effect is enabled) both colours take the text's
// alpha.
#include <optional>
#include <string>

#include "engine/render/RenderBatch.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Text.h"

class GradientTextV : public engine::BaseMeshEffect {
 public:
  engine::Color32 topColor{255, 255, 255, 255};
  engine::Color32 bottomColor{0, 0, 0, 255};
  bool animationAlpha = false;
  engine::Ref<engine::Text> txt;

  void SetColor(const std::optional<std::string>& mytopColor, const std::optional<std::string>& mybottomColor);
  void ModifyMesh(engine::VertexHelper& vh) override;

 protected:
  void OnEnable() override;
};
