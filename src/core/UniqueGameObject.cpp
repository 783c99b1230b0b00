/*
 * Awake looks the object's name up in a process-wide map, then either destroys the object or
 * records this component as the owner.
 */
#include "src/core/UniqueGameObject.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"

std::unordered_map<std::string, engine::Ref<UniqueGameObject>> UniqueGameObject::dict;

void UniqueGameObject::Awake() {
  if (uniqueName.empty() || dict.count(uniqueName) != 0) {
    engine::Object::Destroy(gameObject());
    return;
  }
  // Reached only with a non-empty, unclaimed name, so this always inserts.
  dict.emplace(uniqueName, engine::Ref<UniqueGameObject>(this));
}

// Content-file description: scenes set the name on the object.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UniqueGameObject>("", "UniqueGameObject")
      .Base<Behaviour>()
      .Field("uniqueName", &UniqueGameObject::uniqueName);
}
