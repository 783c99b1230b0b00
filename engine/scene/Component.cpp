/*
 * Connects a component to its owning object and describes it to scripts. GameObject::Attach sets
 * gameObject_; from then on the transform, the destroy step and the scripted lookups all go
 * through that pointer. A scripted lookup turns the requested TypeInfo into a test and hands it to
 * the owner, so it searches the same component list as native callers.
 */
#include "engine/scene/Component.h"

#include "engine/reflect/MessageDispatch.h"
#include "engine/scene/GameObject.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

// Null while no owner is set, for example in a subclass's constructor, because Attach sets the
// owner only after construction.
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::ReceiveMessage(std::string_view method, const std::string& arg) {
  return DispatchMessage(this, method, arg);
}

// Runs the subclass's cleanup first, while the owner still lists this component, and only then
// leaves that list. GameObject::DestroyTree has to allow for this removal and walks a copy of its
// list.
void Component::OnObjectDestroy() {
  OnComponentDestroy();
  if (gameObject_) gameObject_->RemoveComponent(this);
}

// Persistence is kept per object tree, so the request goes to the owner, which marks its root;
// sibling components survive along with this one.
void Component::OnDontDestroyOnLoad() {
  if (gameObject_) Object::DontDestroyOnLoad(gameObject_.raw());
}

}  // namespace engine

// Script and content-file description. The lookups forward to the object.
TOLVA_REFLECT {
  using namespace engine;
  using reflect_detail::RequireObjectType;
  auto test = [](const TypeInfo& t) { return [&t](Component* c) { return t.IsInstance(c); }; };
  ClassBuilder<Component>("engine", "Component")
      .Base<Object>()
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("tag", [](const Component& c) { return c.gameObject()->tag(); },
                [](Component& c, std::string tag) { c.gameObject()->set_tag(std::move(tag)); })
      .Method("CompareTag", [](const Component& c, std::string_view tag) { return c.gameObject()->CompareTag(tag); },
              {"tag"})
      .Method("GetComponent",
              [test](Component& c, const TypeInfo* type) {
                return c.gameObject()->FindComponent(test(RequireObjectType(type, "GetComponent")));
              },
              {"type"})
      .Method("GetComponentInChildren",
              [test](Component& c, const TypeInfo* type, bool includeInactive) {
                return c.gameObject()->FindInChildren(test(RequireObjectType(type, "GetComponentInChildren")),
                                                      includeInactive);
              },
              {"type", Arg("includeInactive", false)})
      .Method("GetComponentInParent",
              [test](Component& c, const TypeInfo* type) {
                return c.gameObject()->FindInParents(test(RequireObjectType(type, "GetComponentInParent")));
              },
              {"type"})
      .Method("GetComponents",
              [](Component& c, const TypeInfo* type) {
                const TypeInfo& t = RequireObjectType(type, "GetComponents");
                std::vector<Component*> out;
                for (auto& other : c.gameObject()->components())
                  if (other && t.IsInstance(other.raw())) out.push_back(other.raw());
                return out;
              },
              {"type"})
      .Method("SendMessage", [](Component& c, const std::string& method, const std::string& value) {
                c.gameObject()->SendMessage(method, value);
              },
              {"methodName", Arg("value", "")});
}
