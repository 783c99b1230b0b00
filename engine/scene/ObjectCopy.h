#pragma once
// ObjectCopy: a copy of a scene object tree (an item template kept in a
// scene, duplicated for each item of a list).
//
// Each object keeps its name, active flag, layer, tag, local position,
// rotation and scale; each component is made anew by its class's factory and
// given every readable and writable member of its class description, read
// from the original. References to objects or components inside the tree
// point to their copies; references outside it are shared, as are plain
// instances and callbacks. Components without a description or a factory are
// left out (one warning line each).
//
// Like the scene loader, the copy is built inactive and its hooks run once
// it is placed and takes the original's active flag, so Awake sees the
// copied values.
#include "engine/core/Ref.h"
#include "engine/scene/GameObject.h"

namespace engine {

class ObjectCopy {
 public:
  // A copy of `original` under `parent` (null: at the scene root); null for
  // a missing or destroyed original.
  static Ref<GameObject> Instantiate(const GameObject* original, Transform* parent = nullptr);
};

}  // namespace engine
