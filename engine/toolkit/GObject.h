#pragma once
// GObject: an object of the retained-mode UI toolkit: a position and a scale
// in its parent's coordinates, under a parent that owns it (for now only the
// root, GRoot). Toolkit coordinates are pixels with the origin at the top-left
// corner and y growing downwards; "global" means the screen.
//
// A local point p lies at position + scale * p in the parent; there is no
// rotation or pivot yet.
//
// Drawing: each object covers its size (width x height from its position)
// and draws itself there through Draw (see ToolkitCanvas); the root draws its
// children in order, later ones over earlier ones, over every camera. A
// hidden object draws nothing and takes no clicks. Clicks: a visible,
// touchable object under the pointer that has onClick listeners is a click
// target; the last drawn one wins (ToolkitStage).
//
// Ownership: the engine owns the object and holders keep a Ref; Dispose()
// destroys it (a Ref to it then tests false) and removes it from its parent.
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

namespace engine {

class GRoot;
class ToolkitCanvas;
class ButtonClickedEvent;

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

  float width() const { return size_.x; }
  float height() const { return size_.y; }
  // Negative sizes are taken as 0.
  void SetSize(float width, float height);
  bool visible() const { return visible_; }
  void set_visible(bool v) { visible_ = v; }
  bool touchable() const { return touchable_; }
  void set_touchable(bool v) { touchable_ = v; }
  // The object's rectangle on the screen (toolkit coordinates: y down).
  Rect GlobalRect() const;
  // Whether the global point lies on the object.
  bool HitTest(Vector2 global) const;

  // Runs on a click on the object (made on first use).
  ButtonClickedEvent& onClick();
  bool hasClickListeners() const;
  // Runs the click listeners, as a click would.
  void FireClick();

  // Draws the object (nothing for a plain GObject).
  virtual void Draw(ToolkitCanvas& canvas);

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
  Vector2 size_;
  bool visible_ = true;
  bool touchable_ = true;
  std::shared_ptr<ButtonClickedEvent> onClick_;
};

}  // namespace engine
