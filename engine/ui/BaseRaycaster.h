#pragma once
// BaseRaycaster: a component that finds what lies under a screen point for
// the event system (`engine.BaseRaycaster` for scripts). Each kind of
// content that pointers can hit (UI graphics, physics colliders) has its own
// raycaster; EventSystem::RaycastAll asks every active and enabled one and
// orders the results topmost first.
//
// Order of results, topmost first: a higher sortOrderPriority of the
// raycaster, then a higher renderOrderPriority, then a higher sortingLayer,
// sortingOrder and depth of the result, then the shorter distance from the
// camera; what is still equal keeps the order of the raycasters in the
// hierarchy and of each raycaster's own results.
//
// RaycastResult is a copied value; its object and raycaster are Refs.
#include <climits>
#include <vector>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace engine {

class BaseRaycaster;
class Camera;

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<BaseRaycaster> module;
  float distance = 0;
  int sortingLayer = 0;
  int sortingOrder = 0;
  int depth = 0;
  Vector2 screenPosition;
  Vector3 worldPosition;
  Vector3 worldNormal;
  bool isValid() const { return static_cast<bool>(gameObject); }
};

class BaseRaycaster : public Behaviour {
 public:
  // Appends what lies under `screenPosition` (pixels from the bottom-left
  // corner), in this raycaster's own order.
  virtual void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) = 0;
  // The camera the results are seen through (null: the screen itself).
  virtual Camera* eventCamera() const { return nullptr; }
  virtual int sortOrderPriority() const { return INT_MIN; }
  virtual int renderOrderPriority() const { return INT_MIN; }

 protected:
  BaseRaycaster() = default;
};

}  // namespace engine
