/*
 * Answers whether a control may take input by walking from its object up to the root and reading
 * the enabled groups on the way. The walk caches nothing, so a changed flag or a new parent counts
 * at the next call.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    GameObject* o = t->gameObject();
    if (!o) break;
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->isActiveAndEnabled()) continue;
      // Tested before the ignore flag: a group that refuses input does so even when it ignores its
      // parents.
      if (!g->interactable()) return false;
      if (g->ignoreParentGroups()) return true;
    }
  }
  return true;
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<CanvasGroup>("engine", "CanvasGroup")
      .Base<Behaviour>()
      .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha)
      .Property("interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable)
      .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts)
      .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
}
