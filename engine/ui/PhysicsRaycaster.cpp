/*
 * Turns a screen point into a ray through the camera on the same object and reports each collider
 * hit as a RaycastResult. Raycast appends to the caller's list without clearing or sorting it, and
 * adds nothing if the camera is missing or inactive.
 */
#include "engine/ui/PhysicsRaycaster.h"

#include "engine/physics3d/Physics.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/Camera.h"

namespace engine {

Camera* PhysicsRaycaster::eventCamera() const {
  GameObject* go = gameObject();
  return go ? go->GetComponent<Camera>() : nullptr;
}

void PhysicsRaycaster::Raycast(Vector2 screenPosition, std::vector<RaycastResult>& results) {
  Camera* cam = eventCamera();
  if (!cam || !cam->isActiveAndEnabled()) return;
  const Ray ray = cam->ScreenPointToRay(Vector3(screenPosition.x, screenPosition.y, 0));
  // The ray's length is the depth between the clip planes: near 1 and far 1000 give 999.
  const float reach = cam->farClipPlane() - cam->nearClipPlane();
  for (const RaycastHit& hit : Physics::RaycastAll(ray, reach, eventMask_)) {
    RaycastResult r;
    r.gameObject = hit.collider->gameObject();
    r.module = this;
    // The distance is passed on so that hits can be ordered by nearness.
    r.distance = hit.distance;
    r.screenPosition = screenPosition;
    r.worldPosition = hit.point;
    r.worldNormal = hit.normal;
    results.push_back(std::move(r));
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PhysicsRaycaster>("engine", "PhysicsRaycaster")
      .Base<BaseRaycaster>()
      .Property("eventMask", &PhysicsRaycaster::eventMask, &PhysicsRaycaster::set_eventMask);
}
