/*
 * Manages the life of scene objects: creation with a Transform, attaching components, activation,
 * lookups, messages and teardown. The hierarchy lives in the Transforms, so each walk up or down
 * goes from Transform to owning object and back. Hooks and callbacks may change the tree while it
 * is being walked, so the activation, message and destroy paths iterate over copies and hold a
 * reference to the object itself. Activation and destruction both recurse through the children,
 * and destruction finally unlinks the object from its parent or from the world's roots.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

GameObject::GameObject(std::string name, World* world) : Object(std::move(name)), world_(world) {}
GameObject::~GameObject() = default;

// The Transform is attached before anything else, so it is components_[0], and before the object
// joins the world's roots, because searches such as Find dereference the transform of each root.
// Without a current world the object is still created, but no root list holds it.
Ref<GameObject> GameObject::Create(std::string name) {
  World* world = World::Current();
  Ref<GameObject> go(new GameObject(std::move(name), world));
  go->transform_ = go->AddComponent<Transform>();
  if (world) world->AddRoot(go.raw());
  return go;
}

namespace {
// Depth-first search, with an object tested before its children. An inactive or destroyed object
// ends the search of its whole subtree, so a match is active in the hierarchy when the search
// began at a root.
GameObject* FindByName(Transform* t, std::string_view name) {
  GameObject* go = t->gameObject();
  if (!go || go->IsDestroyed() || !go->activeSelf()) return nullptr;
  if (go->name() == name) return go;
  for (auto& c : t->children())
    if (GameObject* hit = FindByName(c.raw(), name)) return hit;
  return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  World* world = World::Current();
  if (!world || nameOrPath.empty()) return nullptr;
  // For "/A/B" the leading slash is dropped and rootOnly set; the remaining "A/B" is split at
  // index 1 into first "A" and rest "B". For "A" there is no slash, and the roots are searched by
  // name alone.
  bool rootOnly = nameOrPath.front() == '/';
  if (rootOnly) nameOrPath.remove_prefix(1);
  size_t slash = nameOrPath.find('/');
  auto roots = world->roots();
  if (slash == std::string_view::npos) {
    for (auto& r : roots) {
      if (!r) continue;
      if (rootOnly) {
        if (r->activeSelf() && r->name() == nameOrPath) return r.raw();
      } else if (GameObject* hit = FindByName(r->transform(), nameOrPath)) {
        return hit;
      }
    }
    return nullptr;
  }
  // A path: its first name is matched against roots (or, without a leading
  // "/", against any object), the rest walks down children.
  std::string_view first = nameOrPath.substr(0, slash);
  std::string_view rest = nameOrPath.substr(slash + 1);
  for (GameObject* go : world->AllObjects(false)) {
    if (go->name() != first) continue;
    if (rootOnly && go->transform()->parent()) continue;
    Transform* t = go->transform()->Find(rest);
    // A missing or inactive target doesn't end the search: another object with the same first name
    // may still hold the rest of the path.
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

// Walks from this object up to its root; one inactive or destroyed object on the way makes the
// answer false. An object without a Transform counts as inactive.
bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!go || !go->activeSelf_ || go->IsDestroyed()) return false;
  }
  return transform_ != nullptr;
}

// The flag changes before the tree is refreshed, since the behaviours re-evaluate their state from
// it. Setting the same value again does nothing, so no hook runs twice.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || IsDestroyed()) return;
  activeSelf_ = active;
  RefreshActivationTree();
}

// Visits this object's behaviours in the order they were added, then the children. The hooks run
// here may add or remove components, move children or drop the last outside reference to this
// object, hence the two copies and the reference to itself.
void GameObject::RefreshActivationTree() {
  Ref<GameObject> keep(this);
  auto components = components_;
  for (auto& c : components)
    if (auto* b = dynamic_cast<Behaviour*>(c.raw()); b && !b->IsDestroyed()) b->RefreshActivation();
  if (!transform_) return;
  auto children = transform_->children();
  for (auto& child : children)
    if (child && child->gameObject()) child->gameObject()->RefreshActivationTree();
}

// Only the root's flag counts. A child moved under a persistent root becomes persistent with it,
// and a flag set on an object that later gets a parent has no effect while it stays a child.
bool GameObject::persistent() const {
  const Transform* t = transform_;
  while (t && t->parent()) t = t->parent();
  return t && t->gameObject() && t->gameObject()->persistent_;
}

void GameObject::OnDontDestroyOnLoad() {
  // The whole tree survives: mark its root.
  Transform* root = transform_ ? transform_->root() : nullptr;
  if (root && root->gameObject()) root->gameObject()->persistent_ = true;
}

Component* GameObject::Attach(Ref<Component> component) {
  if (!component || IsDestroyed() || component->gameObject_) return nullptr;
  // The owner is set before OnAttached runs, so the component can already reach its object and
  // siblings there. A set owner also makes a second Attach of the same component return null.
  component->gameObject_ = Ref<GameObject>(this);
  component->set_name(name());
  components_.push_back(component);
  component->OnAttached();
  return component.raw();
}

// Reached from Component::OnObjectDestroy. Erasing the entry drops the reference held by this
// list; a component that is no longer listed is ignored.
void GameObject::RemoveComponent(Component* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
}

Component* GameObject::FindComponent(const ComponentTest& test) const {
  for (auto& c : components_)
    if (c && test(c.raw())) return c.raw();
  return nullptr;
}

// Tests this object before its children, depth first. Unless includeInactive is set, an inactive
// object hides its whole subtree, even children whose own flag is on.
Component* GameObject::FindInChildren(const ComponentTest& test, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (Component* c = FindComponent(test)) return c;
  if (!transform_) return nullptr;
  for (auto& child : transform_->children()) {
    GameObject* go = child ? child->gameObject() : nullptr;
    if (!go) continue;
    if (Component* c = go->FindInChildren(test, includeInactive)) return c;
  }
  return nullptr;
}

void GameObject::ForEachInChildren(const std::function<void(Component*)>& fn, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  // The callback may add or remove components or children, so both lists are copied before they
  // are walked.
  auto components = components_;
  for (auto& c : components)
    if (c) fn(c.raw());
  if (!transform_) return;
  auto children = transform_->children();
  for (auto& child : children)
    if (child && child->gameObject()) child->gameObject()->ForEachInChildren(fn, includeInactive);
}

// Starts at this object, not at its parent. Inactive levels are skipped rather than ending the
// walk: with an inactive parent under an active grandparent, this object and the parent are passed
// over and the grandparent is still searched.
Component* GameObject::FindInParents(const ComponentTest& test) const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (go && go->activeInHierarchy())
      if (Component* c = go->FindComponent(test)) return c;
  }
  return nullptr;
}

bool GameObject::SendMessage(std::string_view method, const std::string& arg) {
  Ref<GameObject> keep(this);
  bool handled = false;
  auto components = components_;
  for (auto& c : components) {
    if (!c || IsDestroyed()) continue;
    // The call stands to the left of ||, so each component receives the message even after one has
    // handled it. A receiver that throws leaves handled as it was.
    InvokeGuarded("SendMessage", c.raw(), [&] { handled = c->ReceiveMessage(method, arg) || handled; });
  }
  return handled;
}

void GameObject::OnObjectDestroy() { DestroyTree(); }

// Tears down from the outside in: other components, children, the link to the parent or the world,
// and the Transform last, because the earlier steps still need it to reach the hierarchy.
void GameObject::DestroyTree() {
  Ref<GameObject> keep(this);
  // This object's own components first (newest first), then its children.
  auto components = components_;
  // Each destroyed component removes itself from components_, which would invalidate iterators
  // into the live list.
  for (auto it = components.rbegin(); it != components.rend(); ++it)
    if (it->raw() != transform_) Object::DestroyImmediate(it->raw());
  if (transform_) {
    // A destroyed child erases its own Transform from children_ through its parent link, so this
    // loop needs a copy too.
    auto children = transform_->children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (GameObject* go = (*it)->gameObject()) Object::DestroyImmediate(go);
    transform_->children_.clear();
    // An object is linked either to a parent or to the world's root list, so just one of the two
    // links has to be undone.
    if (Transform* parent = transform_->parent_) {
      auto& s = parent->children_;
      s.erase(std::remove(s.begin(), s.end(), transform_), s.end());
      transform_->parent_ = nullptr;
    } else if (world_) {
      world_->RemoveRoot(this);
    }
    Object::DestroyImmediate(transform_);
  }
  components_.clear();
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  using reflect_detail::RequireObjectType;
  auto test = [](const TypeInfo& t) { return [&t](Component* c) { return t.IsInstance(c); }; };
  ClassBuilder<GameObject>("engine", "GameObject")
      .Base<Object>()
      .Constructor([](std::string name) { return GameObject::Create(std::move(name)); },
                   {Arg("name", "New Game Object")})
      .Method("Find", &GameObject::Find, {"name"})
      .Property("transform", &GameObject::transform)
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Method("SetActive", &GameObject::SetActive, {"value"})
      .Property("layer", &GameObject::layer, &GameObject::set_layer)
      .Property("tag", &GameObject::tag, &GameObject::set_tag)
      .Method("CompareTag", &GameObject::CompareTag, {"tag"})
      .Method("AddComponent",
              [](GameObject& go, const TypeInfo* type) -> Component* {
                const TypeInfo& t = RequireObjectType(type, "AddComponent");
                // Checked before creation, so that a script gets an error naming the type. A null
                // from Attach, as for a destroyed object, is passed on to the script instead.
                if (!t.CanCreateComponent())
                  throw ReflectError("AddComponent: " + t.fullName() + " is not a component that can be added");
                return go.Attach(t.CreateComponent());
              },
              {"componentType"})
      .Method("GetComponent",
              [test](GameObject& go, const TypeInfo* type) {
                return go.FindComponent(test(RequireObjectType(type, "GetComponent")));
              },
              {"type"})
      .Method("GetComponentInChildren",
              [test](GameObject& go, const TypeInfo* type, bool includeInactive) {
                return go.FindInChildren(test(RequireObjectType(type, "GetComponentInChildren")), includeInactive);
              },
              {"type", Arg("includeInactive", false)})
      .Method("GetComponentInParent",
              [test](GameObject& go, const TypeInfo* type) {
                return go.FindInParents(test(RequireObjectType(type, "GetComponentInParent")));
              },
              {"type"})
      .Method("GetComponents",
              [](GameObject& go, const TypeInfo* type) {
                const TypeInfo& t = RequireObjectType(type, "GetComponents");
                std::vector<Component*> out;
                for (auto& c : go.components())
                  if (c && t.IsInstance(c.raw())) out.push_back(c.raw());
                return out;
              },
              {"type"})
      .Method("GetComponentsInChildren",
              [](GameObject& go, const TypeInfo* type, bool includeInactive) {
                const TypeInfo& t = RequireObjectType(type, "GetComponentsInChildren");
                std::vector<Component*> out;
                // Results come in hierarchy order: an object's components in the order they were
                // added, then those of each child.
                go.ForEachInChildren([&](Component* c) {
                  if (t.IsInstance(c)) out.push_back(c);
                }, includeInactive);
                return out;
              },
              {"type", Arg("includeInactive", false)})
      .Method("SendMessage", [](GameObject& go, const std::string& method, const std::string& value) {
                go.SendMessage(method, value);
              },
              {"methodName", Arg("value", "")});
}
