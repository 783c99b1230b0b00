#pragma once
// GameObjectEx: short, null-tolerant operations on scene objects, offered to
// scripts as methods of the objects.
#include <functional>

namespace engine {
class GameObject;
}

class GameObjectEx {
 public:
  // Calls `action` after `delay` seconds of scaled game time, on the object's
  // DelayInvokeBehaviour (added when missing), so the call dies with the
  // object. Does nothing for a missing or destroyed object.
  static void DelayInvoke(engine::GameObject* gameObject, float delay, std::function<void()> action);
};
