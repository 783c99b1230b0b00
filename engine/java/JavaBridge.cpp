/*
 * Keeps the class registry behind a mutex and turns messages from Java into work posted to the
 * world. Lookups hand out shared pointers, so a holder can go on using a class after it is
 * replaced or unregistered. The scene object for a message is looked up only when the posted work
 * runs.
 */
#include "engine/java/JavaBridge.h"

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {

JavaBridge::JavaBridge() : world_(World::Current()) {}

JavaBridge& JavaBridge::Of(World& world) {
  JavaBridge& bridge = world.Service<JavaBridge>();
  // The constructor binds to whichever world is current, which need not be the one asked for, so
  // the right one is stored on each access.
  bridge.world_.store(&world);
  return bridge;
}

JavaBridge& JavaBridge::Current() {
  World* world = World::Current();
  if (!world) throw JavaException("java bridge unavailable: no engine world is running");
  return Of(*world);
}

std::shared_ptr<JavaClassDef> JavaBridge::RegisterClass(JavaClassDef def) {
  auto stored = std::make_shared<JavaClassDef>(std::move(def));
  std::lock_guard<std::mutex> lock(mutex_);
  // The key comes from stored because def has already been moved from.
  classes_[stored->name()] = stored;
  return stored;
}

bool JavaBridge::UnregisterClass(std::string_view className) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = classes_.find(className);
  if (it == classes_.end()) return false;
  classes_.erase(it);
  return true;
}

std::shared_ptr<const JavaClassDef> JavaBridge::FindClass(std::string_view className) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = classes_.find(className);
  return it == classes_.end() ? nullptr : it->second;
}

void JavaBridge::SendMessageFromJava(std::string objectName, std::string methodName, std::string message) {
  World* world = world_.load();
  if (!world) {
    Debug::LogWarning(Format("Java message {0} for {1} dropped: no engine world", methodName, objectName));
    return;
  }
  // The closure owns the strings, since this call's parameters are gone by the time it runs.
  world->Post([objectName = std::move(objectName), methodName = std::move(methodName),
               message = std::move(message)] {
    GameObject* target = GameObject::Find(objectName);
    if (!target) {
      Debug::LogWarning(Format("Java message {0} dropped: no scene object named {1}", methodName, objectName));
      return;
    }
    target->SendMessage(methodName, message);
  });
}

}  // namespace engine
