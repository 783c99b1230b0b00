#pragma once
// UniqueGameObject: keeps only the first scene object that claims a unique
// name. A later object with a claimed name, or one with no name, destroys
// itself at creation (for example the same object in a scene loaded again).
// Claims last for the whole process, also after the claiming object is gone.
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"

class UniqueGameObject : public engine::Behaviour {
 public:
  UniqueGameObject() = default;

  // Set on the object before it is created in a scene.
  std::string uniqueName;

  // Unique name -> the component that claimed it; never cleared in a run.
  static std::unordered_map<std::string, engine::Ref<UniqueGameObject>> dict;

  // Forgets every claim, so each test starts from a fresh process state.
  static void ResetForTests() { dict.clear(); }

  void Awake() override;
};
