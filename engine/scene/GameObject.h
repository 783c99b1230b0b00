#pragma once
// GameObject: a scene object. It has a name, a Transform, an active flag, a
// layer and a tag, and an ordered list of components. It lives in the world
// that was current when it was created.
//
// Lookups by type match the given class and its subclasses (dynamic_cast).
// "Inactive" means not active in the hierarchy.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class World;

class GameObject : public Object {
 public:
  // Creates an active object at the scene root of the current world.
  static Ref<GameObject> Create(std::string name = "New Game Object");

  // An active object by name, or by a path "Root/Child/Leaf" ("/Root/..." for
  // a root only); the first match in hierarchy order. Null if none.
  static GameObject* Find(std::string_view nameOrPath);

  Transform* transform() const { return transform_; }
  World* world() const { return world_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // True once DontDestroyOnLoad was applied to this object's tree.
  bool persistent() const;

  // Adds a component; its Awake/OnEnable run at once when the object is active.
  template <typename T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    return static_cast<T*>(Attach(Ref<Component>(new T())));
  }
  // For components made by a factory (scene files, scripts). Returns the
  // component, or null if it is null, already attached, or this object is gone.
  Component* Attach(Ref<Component> component);

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.raw()); t && c) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.raw()); t && c) out.push_back(t);
    return out;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return dynamic_cast<T*>(FindInChildren([](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, includeInactive));
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachInChildren([&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    return dynamic_cast<T*>(FindInParents([](Component* c) { return dynamic_cast<T*>(c) != nullptr; }));
  }

  // The same lookups with a type test, for reflection-driven callers.
  using ComponentTest = std::function<bool(Component*)>;
  Component* FindComponent(const ComponentTest& test) const;
  Component* FindInChildren(const ComponentTest& test, bool includeInactive) const;
  Component* FindInParents(const ComponentTest& test) const;
  void ForEachInChildren(const std::function<void(Component*)>& fn, bool includeInactive) const;

  const std::vector<Ref<Component>>& components() const { return components_; }

  // Calls `method` with `arg` on every component that has it (see
  // Component::ReceiveMessage). Returns false, with no error, if none has.
  bool SendMessage(std::string_view method, const std::string& arg = {});

  ~GameObject() override;

 protected:
  void OnObjectDestroy() override;
  void OnDontDestroyOnLoad() override;

 private:
  explicit GameObject(std::string name, World* world);
  friend class Component;
  friend class Transform;
  friend class World;
  void RemoveComponent(Component* c);
  void RefreshActivationTree();
  void DestroyTree();

  World* world_;
  Transform* transform_ = nullptr;  // owned through components_[0]
  std::vector<Ref<Component>> components_;
  bool activeSelf_ = true;
  bool persistent_ = false;
  int layer_ = 0;
  std::string tag_ = "Untagged";
};

template <typename T>
T* Component::GetComponent() const {
  return gameObject() ? gameObject()->GetComponent<T>() : nullptr;
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject() ? gameObject()->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
T* Component::GetComponentInParent() const {
  return gameObject() ? gameObject()->GetComponentInParent<T>() : nullptr;
}

}  // namespace engine
