#pragma once
// GObject: an object of the retained-mode UI toolkit: a position and a scale
// in its parent's coordinates, under a parent that owns it (for now only the
// root, GRoot). Toolkit coordinates are pixels with the origin at the top-left
// corner and y growing downwards; "global" means the screen.
//
// A local point p lies at position + scale * p in the parent; there is no
// rotation or pivot yet.
//
// Ownership: the engine owns the object and holders keep a Ref; Dispose()
// destroys it (a Ref to it then tests false) and removes it from its parent.
#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class GRoot;

class GObject : public Object {
 public:
  GObject() = default;

  float x() const { return position_.x; }
  float y() const { return position_.y; }
  void SetXY(float x, float y) { position_.x = x, position_.y = y; }
  Vector3 position() const { return position_; }
  void set_position(Vector3 p) { position_ = p; }

  float scaleX() const { return scale_.x; }
  float scaleY() const { return scale_.y; }
  Vector2 scale() const { return scale_; }
  void SetScale(float x, float y) { scale_ = {x, y}; }

  GRoot* parent() const { return parent_; }
  void RemoveFromParent();

  Vector2 LocalToGlobal(Vector2 local) const;
  // A zero scale maps everything onto 0 on that axis instead of dividing by zero.
  Vector2 GlobalToLocal(Vector2 global) const;

  bool isDisposed() const { return IsDestroyed(); }
  void Dispose() { Object::DestroyImmediate(this); }

 protected:
  void OnObjectDestroy() override;

 private:
  friend class GRoot;
  GRoot* parent_ = nullptr;  // not owning: the parent owns us
  Vector3 position_;
  Vector2 scale_ = Vector2::one();
};

}  // namespace engine
