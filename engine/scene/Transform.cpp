/*
 * Keeps a tree of scene objects in which a node stores only local values and works out its world
 * values from its chain of parents. A place in the tree is recorded twice, as the child's parent_
 * and as an entry in the parent's children_; a parentless object is listed in its World's roots
 * instead. SetParent changes both records together, while the sibling methods only reorder the
 * parent's list. World reads recurse upwards through TransformPoint, rotation and lossyScale, and
 * the world setters apply the inverse against the parent. No world value is cached, so a moved
 * parent shows in its descendants at the next read.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

namespace {
// Divides per axis and gives 0 where the divisor is 0, so a flattened axis can't put infinities
// into local values: (6, 4, 5) by (2, 0, 5) gives (3, 0, 1).
Vector3 Divide(Vector3 a, Vector3 b) {
  auto safe = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  // The walk goes up from the proposed parent. If it meets this object, the link would close a
  // loop and the upward walks in root() and position() would never end.
  if (parent && (parent == this || parent->IsChildOf(this))) {
    Debug::LogError("SetParent refused: '" + (gameObject() ? gameObject()->name() : std::string()) +
                    "' can't become a child of its own descendant");
    return false;
  }
  if (parent && parent->IsDestroyed()) return false;
  // World values depend on parent_, so they must be read before the links change.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  // The list entry erased below may hold the last reference to this transform, so these two keep
  // it and its object alive until the new list has taken over.
  Ref<Transform> keep(this);
  Ref<GameObject> keepObject(gameObject());
  World* world = gameObject() ? gameObject()->world() : nullptr;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (world) {
    world->RemoveRoot(gameObject());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(keep);
  else if (world) world->AddRoot(gameObject());

  // The setters already work against the new parent. With an unrotated parent at (4, 0, 0) and
  // scale 2, an object at world (10, 0, 0) and scale 1 gets local position (3, 0, 0) and local
  // scale 0.5. Without this step the local values stay, and the object moves to wherever they lead
  // under the new parent.
  if (worldPositionStays) {
    set_position(worldPos);
    set_rotation(worldRot);
    localScale_ = parent_ ? Divide(worldScale, parent_->lossyScale()) : worldScale;
  }
  // Runs after both links are in place, so the refresh sees the new ancestors.
  if (gameObject()) gameObject()->RefreshActivationTree();
  return true;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as its own child; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)].raw();
}

// Roots are looked up by object in the world's list, children by transform in the parent's list. A
// root without a world, or one not listed there, reports 0.
int Transform::GetSiblingIndex() const {
  if (!parent_) {
    World* w = gameObject() ? gameObject()->world() : nullptr;
    if (!w) return 0;
    auto& roots = w->roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].raw() == gameObject()) return static_cast<int>(i);
    return 0;
  }
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  auto it = std::find(s.begin(), s.end(), this);
  if (it == s.end()) return;
  // Erasing invalidates the iterator and drops the list's reference, so the copy has to be taken
  // first.
  Ref<Transform> keep = *it;
  s.erase(it);
  // Clamped after the removal, when the list is one shorter. With children A, B, C, D, moving B to
  // 9 leaves three, clamps to 3 and gives A, C, D, B.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, keep);
}

// childCount() is one past the last index left after the removal; the clamp in SetSiblingIndex
// brings it down.
void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : 0); }

// Takes the first child with a matching name at each level and doesn't go back to try a later one
// of the same name. An empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/Panel//Title" finds the same as "Panel/Title".
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (auto& c : current->children_) {
      if (c && c->gameObject() && c->gameObject()->name() == part) {
        next = c.raw();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

void Transform::DetachChildren() {
  // SetParent erases from children_, which would upset a loop running over that same list.
  auto copy = children_;
  for (auto& c : copy) c->SetParent(nullptr, true);
}

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->TransformPoint(localPosition_);
}

void Transform::set_position(Vector3 v) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(v) : v;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::set_rotation(Quaternion q) {
  localRotation_ = parent_ ? parent_->rotation().Inverse() * q : q;
}

// Multiplies scales axis by axis without regard to rotation: a parent's (2, 1, 1) and a local (3,
// 1, 1) give (6, 1, 1).
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scales first, then rotates, then moves; InverseTransformPoint undoes these steps in the opposite
// order.
Vector3 Transform::TransformPoint(Vector3 local) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  return Divide(rotation().Inverse() * (world - position()), lossyScale());
}

void Transform::OnComponentDestroy() {
  // A transform can't outlive its object: destroying it destroys the object,
  // whose tree clean-up does the rest.
  GameObject* go = gameObject();
  if (go && !go->IsDestroyed()) Object::DestroyImmediate(go);
}

}  // namespace engine

// Script and content-file description. A transform comes with its object, so
// it has no factory.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Transform>("engine", "Transform")
      .Base<Component>()
      .NoFactory()
      .Property("position", &Transform::position, &Transform::set_position)
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
      .Property("root", &Transform::root)
      .Property("childCount", &Transform::childCount)
      .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); }, {"parent"})
      .Method("SetParent", [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); },
              {"parent", "worldPositionStays"})
      .Method("Find", &Transform::Find, {"n"})
      .Method("GetChild", &Transform::GetChild, {"index"})
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex, {"index"})
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Method("TransformPoint", &Transform::TransformPoint, {"position"})
      .Method("TransformPoint", [](const Transform& t, float x, float y, float z) { return t.TransformPoint({x, y, z}); },
              {"x", "y", "z"})
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint, {"position"})
      .Method("InverseTransformPoint",
              [](const Transform& t, float x, float y, float z) { return t.InverseTransformPoint({x, y, z}); },
              {"x", "y", "z"})
      .Method("Translate", &Transform::Translate, {"translation"})
      .Method("Translate", [](Transform& t, float x, float y, float z) { t.Translate({x, y, z}); }, {"x", "y", "z"})
      .Method("DetachChildren", &Transform::DetachChildren)
      .Method("IsChildOf", [](const Transform& t, Transform* parent) { return parent && t.IsChildOf(parent); },
              {"parent"});
}
