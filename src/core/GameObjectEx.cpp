/*
 * Forwards a delayed call to a helper component on the target object, creating that component on
 * first use, and registers the function as an extension method for scripts.
 */
#include "src/core/GameObjectEx.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "src/core/DelayInvokeBehaviour.h"

void GameObjectEx::DelayInvoke(engine::GameObject* gameObject, float delay, std::function<void()> action) {
  if (!gameObject || gameObject->IsDestroyed()) return;
  // An existing host is reused, so repeated calls on one object share a single component.
  auto* host = gameObject->GetComponent<DelayInvokeBehaviour>();
  if (!host) host = gameObject->AddComponent<DelayInvokeBehaviour>();
  if (host) host->DelayInvoke(delay, std::move(action));
}

// Script description; scripts call these as methods of scene objects.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GameObjectEx>("", "GameObjectEx")
      .Static()
      .Method("DelayInvoke", &GameObjectEx::DelayInvoke, {"gameObject", "delay", "action"})
      .Extends<GameObject>({"DelayInvoke"});
}
