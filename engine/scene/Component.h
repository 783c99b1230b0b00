#pragma once
// Component: a part of a scene object. Every component belongs to exactly one
// GameObject for its whole life; it is created only through
// GameObject::AddComponent and ends with its object or through Destroy.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  // The owning object (kept valid, though possibly destroyed, while the component lives).
  GameObject* gameObject() const { return gameObject_.raw(); }
  Transform* transform() const;

  // Receives GameObject::SendMessage. The default calls a public method of
  // that name taking one string (or none) through the reflection registry.
  virtual bool ReceiveMessage(std::string_view method, const std::string& arg);

  // Constructor and destructor are out of line so this header compiles
  // without GameObject's definition.
  ~Component() override;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;

 protected:
  Component();
  void OnObjectDestroy() override;
  void OnDontDestroyOnLoad() override;
  // Called when the component is attached, before any hook.
  virtual void OnAttached() {}
  // Called once when the component is destroyed (by itself or with its object).
  virtual void OnComponentDestroy() {}

 private:
  friend class GameObject;
  Ref<GameObject> gameObject_;
};

}  // namespace engine
