/*
 * Finds a canvas scaler above the object and rewrites the size delta so that one side equals the
 * canvas and the other is at least as long.
 */
#include "src/ui/RectFullScreen.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

void RectFullScreen::Start() {
  auto* rect = GetComponent<engine::RectTransform>();
  if (!rect) return;
  engine::CanvasScaler* scaler = nullptr;
  // Starts at the parent, so a scaler on this object itself is not considered.
  for (engine::Transform* t = transform()->parent(); t && !scaler; t = t->parent())
    scaler = t->gameObject()->GetComponent<engine::CanvasScaler>();
  if (!scaler) return;
  const engine::Vector2 canvas = scaler->rectSize();
  const engine::Vector2 size = rect->sizeDelta();
  // Without area there is no aspect ratio to keep.
  if (!(size.x > 0 && size.y > 0 && canvas.x > 0 && canvas.y > 0)) return;
  // The relatively wider rectangle takes the canvas height: 200 x 100 on a 1000 x 800 canvas
  // becomes 1600 x 800.
  if (size.x / size.y > canvas.x / canvas.y)
    rect->set_sizeDelta({canvas.y * size.x / size.y, canvas.y});
  else
    rect->set_sizeDelta({canvas.x, canvas.x * size.y / size.x});
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RectFullScreen>("", "RectFullScreen").Base<Behaviour>();
}
