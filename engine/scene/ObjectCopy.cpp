#include "engine/scene/ObjectCopy.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/reflect/Value.h"

namespace engine {

namespace {

struct CopyPair {
  Component* from;
  Component* to;
  const TypeInfo* type;
};

// Builds the copy of `from` (inactive when it is the root) and records the
// object and component pairs.
Ref<GameObject> CopyTree(const GameObject& from, Transform* parent, bool isRoot,
                         std::unordered_map<const Object*, Object*>& map, std::vector<CopyPair>& pairs) {
  Ref<GameObject> to = GameObject::Create(from.name());
  if (isRoot) to->SetActive(false);
  if (parent) to->transform()->SetParent(parent, false);
  if (!isRoot) to->SetActive(from.activeSelf());
  to->set_layer(from.layer());
  to->set_tag(from.tag());
  Transform* ft = from.transform();
  Transform* tt = to->transform();
  tt->set_localPosition(ft->localPosition());
  tt->set_localRotation(ft->localRotation());
  tt->set_localScale(ft->localScale());
  map[&from] = to.raw();
  map[ft] = tt;
  std::unordered_set<const Component*> taken{tt};
  for (const Ref<Component>& c : from.components()) {
    if (!c || c.raw() == ft) continue;
    const Component& original = *c.raw();
    const TypeInfo* type = TypeRegistry::Get().TypeOf(c.raw());
    // A component that an earlier one added for itself (a UI graphic's
    // rectangle) is taken over instead of doubled.
    Component* attached = nullptr;
    for (const Ref<Component>& own : to->components())
      if (own && typeid(*own.raw()) == typeid(original) && !taken.count(own.raw())) attached = own.raw();
    if (!attached) {
      Ref<Component> made = type ? type->CreateComponent() : Ref<Component>();
      if (!made || typeid(*made.raw()) != typeid(original)) {
        Debug::LogWarning("ObjectCopy: a component of " + from.name() + " has no factory and is left out");
        continue;
      }
      attached = to->Attach(made);
      if (!attached) continue;
    }
    taken.insert(attached);
    map[c.raw()] = attached;
    pairs.push_back({c.raw(), attached, type});
  }
  for (const Ref<Transform>& child : ft->children())
    if (child && child->gameObject()) CopyTree(*child->gameObject(), tt, false, map, pairs);
  return to;
}

// `v` with references into the original tree moved to the copy.
Value Remap(const Value& v, const std::unordered_map<const Object*, Object*>& map) {
  switch (v.kind()) {
    case Value::Kind::Object: {
      Ref<Object> o = v.AsObject();
      auto it = map.find(o.raw());
      return it == map.end() ? v : Value(Ref<Object>(it->second));
    }
    case Value::Kind::List: {
      Value::ListType out;
      for (const Value& e : v.AsList()) out.push_back(Remap(e, map));
      return Value(std::move(out));
    }
    default:
      return v;
  }
}

void CopyMembers(const CopyPair& pair, const std::unordered_map<const Object*, Object*>& map) {
  Value from(Ref<Object>(pair.from));
  Value to(Ref<Object>(pair.to));
  // Base members first, so a subclass's members (set later) win.
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = pair.type; t; t = t->base()) chain.insert(chain.begin(), t);
  for (const TypeInfo* t : chain) {
    for (const PropertyInfo& p : t->properties()) {
      if (p.isStatic || !p.get || !p.set) continue;
      try {
        // Only what differs: a member derived from one set before it (an
        // image's override sprite reads its sprite) then stays derived.
        Value value = Remap(p.get(from), map);
        if (!value.SameAs(p.get(to))) p.set(to, value);
      } catch (const ReflectError&) {
        // A member that can't take its own value back (a write-only or
        // derived one) keeps the new component's value.
      }
    }
  }
}

}  // namespace

Ref<GameObject> ObjectCopy::Instantiate(const GameObject* original, Transform* parent) {
  if (!original || original->IsDestroyed()) return {};
  std::unordered_map<const Object*, Object*> map;
  std::vector<CopyPair> pairs;
  // Placed once it is built: a parent inside the original (the original
  // itself, or one of its children) would otherwise see the copy among the
  // children being copied and copy it again, without end.
  Ref<GameObject> root = CopyTree(*original, nullptr, true, map, pairs);
  if (parent) root->transform()->SetParent(parent, false);
  for (const CopyPair& pair : pairs) CopyMembers(pair, map);
  root->SetActive(original->activeSelf());
  return root;
}

}  // namespace engine
