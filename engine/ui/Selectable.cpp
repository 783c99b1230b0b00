/*
 * Decides whether a control may respond to input, by combining its own switch, its active state
 * and the canvas groups.
 */
#include "engine/ui/Selectable.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Evaluated anew on each call, and the canvas group lookup runs only when both cheaper checks
// pass.
bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Selectable>("engine", "Selectable")
      .Base<Behaviour>()
      .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::set_targetGraphic)
      .Method("IsInteractable", &Selectable::IsInteractable);
}
