/*
 * Numbers engine objects and ends them, either at once or through the current world's queue.
 * Destroy hands a counted reference to the world, or falls back to DestroyImmediate, which ignores
 * the delay. DestroyImmediate runs the subclass hook first and marks the object destroyed
 * afterwards, so Refs still test alive inside the hook.
 */
#include "engine/core/Object.h"

#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {
// Atomic, so objects created on different threads still get distinct ids; the first gets 1.
std::atomic<int> g_nextInstanceId{1};
}

Object::Object() : instanceId_(g_nextInstanceId.fetch_add(1)) {}
Object::Object(std::string name) : name_(std::move(name)), instanceId_(g_nextInstanceId.fetch_add(1)) {}
// Does not call OnObjectDestroy: losing the last Ref alone runs no hook from here.
Object::~Object() = default;

void Object::Destroy(Object* obj, float delay) {
  if (!obj || obj->destroyed_) return;
  if (World* world = World::Current()) {
    if (delay <= 0) obj->pendingDestroy_ = true;
    world->QueueDestroy(Ref<Object>(obj), delay);
  } else {
    DestroyImmediate(obj);
  }
}

void Object::DestroyImmediate(Object* obj) {
  if (!obj || obj->destroyed_ || obj->destroying_) return;
  Ref<Object> keep(obj);  // the hooks may drop the last owner
  // Stops a hook that destroys its own object from entering again.
  obj->destroying_ = true;
  obj->OnObjectDestroy();
  obj->destroyed_ = true;
}

void Object::DontDestroyOnLoad(Object* obj) {
  if (obj && !obj->destroyed_) obj->OnDontDestroyOnLoad();
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Object>("engine", "Object")
      .Property("name", &Object::name, &Object::set_name)
      .Method("GetInstanceID", &Object::GetInstanceID)
      .StaticMethod("Destroy", [](Object* obj) { Object::Destroy(obj); }, {"obj"})
      .StaticMethod("Destroy", [](Object* obj, float t) { Object::Destroy(obj, t); }, {"obj", "t"})
      .StaticMethod("DestroyImmediate", [](Object* obj) { Object::DestroyImmediate(obj); }, {"obj"})
      .StaticMethod("DontDestroyOnLoad", [](Object* obj) { Object::DontDestroyOnLoad(obj); }, {"target"});
}
