#pragma once
// Transform: position, rotation and scale of a scene object, and its place in
// the hierarchy. Every GameObject has exactly one, created with it.
//
// Parents own their children: destroying an object destroys its subtree.
// World values are derived from the parent chain; setting a world value
// stores the equivalent local value.
#include <string_view>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform : public Component {
 public:
  Transform* parent() const { return parent_; }
  // Moves this object under `parent` (null: to the scene root). With
  // `worldPositionStays` the world position, rotation and scale are kept.
  // Refused (false, error line) if it would make a cycle.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  bool IsChildOf(const Transform* ancestor) const;

  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Finds a descendant by a "/"-separated path of child names, one level per
  // name, inactive children included (e.g. "Panel/Title").
  Transform* Find(std::string_view path) const;
  void DetachChildren();

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 v) { localPosition_ = v; }
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 v) { localScale_ = v; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

  Vector3 position() const;
  void set_position(Vector3 v);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  void Translate(Vector3 delta) { localPosition_ += delta; }

  const std::vector<Ref<Transform>>& children() const { return children_; }

 protected:
  void OnComponentDestroy() override;

 private:
  friend class GameObject;
  Transform* parent_ = nullptr;  // not owning: the parent owns us
  std::vector<Ref<Transform>> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};

}  // namespace engine
