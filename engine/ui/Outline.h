#pragma once
// Outline: a mesh effect that draws the graphic four more times behind
// itself, shifted by ±effectDistance on both axes, in effectColor
// (`engine.Outline` for scripts). With useGraphicAlpha the copies' alpha is
// effectColor's alpha times each vertex's own.
#include "engine/core/Color.h"
#include "engine/core/Vector2.h"
#include "engine/ui/BaseMeshEffect.h"

namespace engine {

class Outline : public BaseMeshEffect {
 public:
  Color effectColor() const { return effectColor_; }
  void set_effectColor(Color c);
  Vector2 effectDistance() const { return effectDistance_; }
  void set_effectDistance(Vector2 d);
  bool useGraphicAlpha() const { return useGraphicAlpha_; }
  void set_useGraphicAlpha(bool v);

  using BaseMeshEffect::ModifyMesh;
  void ModifyMesh(std::vector<UIVertex>& stream) override;

 private:
  Color effectColor_{0, 0, 0, 0.5f};
  Vector2 effectDistance_{1, -1};
  bool useGraphicAlpha_ = true;
};

}  // namespace engine
