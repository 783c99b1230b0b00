/*
 * Multiplies the size delta and local position by the canvas-to-design ratio of each axis. The
 * present values are the input, so running it again would scale them again.
 */
#include "src/ui/RectAutoSizePercent.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

void RectAutoSizePercent::Start() {
  auto* rect = GetComponent<engine::RectTransform>();
  auto* scaler = GetComponentInParent<engine::CanvasScaler>();
  if (!rect || !scaler) return;
  const engine::Vector2 canvas = scaler->rectSize();
  const float fx = canvas.x / kDesignWidth;
  const float fy = canvas.y / kDesignHeight;
  const engine::Vector2 size = rect->sizeDelta();
  // On a 2668 x 750 canvas fx is 2 and fy is 1: 100 x 40 becomes 200 x 40.
  rect->set_sizeDelta({size.x * fx, size.y * fy});
  engine::Vector3 p = transform()->localPosition();
  transform()->set_localPosition({p.x * fx, p.y * fy, p.z});
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RectAutoSizePercent>("", "RectAutoSizePercent").Base<Behaviour>();
}
