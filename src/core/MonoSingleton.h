#pragma once
// MonoSingleton<T>: base of the managers that are engine components.
//
// Instance finds the live manager, or an active one already placed in a scene
// (used where it is, not moved), or creates an object named after T under the
// persistent root object "Boot" (created on demand). Every created component,
// duplicates included, marks its object to survive scene loads and runs Init
// once at creation; only the first becomes the instance.
#include "engine/core/TypeName.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

template <typename T>
class MonoSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (mInstance) return mInstance.raw();
    mInstance = nullptr;
    if (engine::World* world = engine::World::Current()) {
      for (T* found : world->FindObjectsOfType<T>(false)) {
        if (!found->IsPendingDestroy() && !found->gameObject()->IsPendingDestroy()) {
          mInstance = engine::Ref<T>(found);
          return found;
        }
      }
    }
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(engine::SimpleTypeName<T>());
    go->AddComponent<T>();  // its creation hook stores the instance
    engine::GameObject* boot = engine::GameObject::Find("Boot");
    if (!boot) {
      engine::Ref<engine::GameObject> created = engine::GameObject::Create("Boot");
      engine::Object::DontDestroyOnLoad(created.raw());
      boot = created.raw();
    }
    go->transform()->SetParent(boot->transform(), false);
    return mInstance.raw();
  }

  // Forces the manager into existence at a chosen moment of the boot.
  void Startup() {}

  // Runs Dispose, forgets the instance and destroys the manager's object.
  void DestroySelf() {
    Dispose();
    if (mInstance.raw() == this) mInstance = nullptr;
    engine::Object::Destroy(gameObject());
  }

  virtual void Dispose() {}

  // The creation hook; managers set themselves up in Init.
  void Awake() final {
    if (!mInstance) mInstance = engine::Ref<T>(static_cast<T*>(this));
    engine::Object::DontDestroyOnLoad(gameObject());
    Init();
  }

 protected:
  MonoSingleton() = default;
  virtual void Init() {}

  static inline engine::Ref<T> mInstance;
};
