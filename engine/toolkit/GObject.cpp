/*
 * Places toolkit objects in screen space and handles their click event and teardown. Both
 * coordinate conversions recurse through the parent chain, and the screen rectangle and the hit
 * test rest on the local-to-global one, so an object is hit exactly where its rectangle is. The
 * click event exists only once somebody asks for it. The script description at the end turns
 * writes to one axis into calls of the two-axis setters, passing the other axis's current value.
 */
#include "engine/toolkit/GObject.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/GRoot.h"
#include "engine/ui/ButtonClickedEvent.h"

namespace engine {

void GObject::RemoveFromParent() {
  if (parent_) parent_->RemoveChild(this);
}

// Applies this object's scale, then its position, then hands the result to the parent. With
// position (10, 20) and scale (2, 2), local (5, 5) becomes (20, 30) in the parent.
Vector2 GObject::LocalToGlobal(Vector2 local) const {
  Vector2 inParent{position_.x + scale_.x * local.x, position_.y + scale_.y * local.y};
  return parent_ ? parent_->LocalToGlobal(inParent) : inParent;
}

// Inverse of LocalToGlobal, so the steps run backwards: the parent's transform is undone first,
// then this object's position, then its scale.
Vector2 GObject::GlobalToLocal(Vector2 global) const {
  Vector2 inParent = parent_ ? parent_->GlobalToLocal(global) : global;
  auto safe = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
  return {safe(inParent.x - position_.x, scale_.x), safe(inParent.y - position_.y, scale_.y)};
}

// Written as a test for above 0, so a NaN size also ends up as 0.
void GObject::SetSize(float width, float height) {
  size_ = {width > 0 ? width : 0, height > 0 ? height : 0};
}

// Two opposite corners are enough because nothing rotates. A negative scale swaps them, hence min
// and abs: x 100, width 40 and scale -1 give corners 100 and 60, so the rectangle starts at 60 and
// is 40 wide.
Rect GObject::GlobalRect() const {
  const Vector2 a = LocalToGlobal({0, 0});
  const Vector2 b = LocalToGlobal(size_);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Pure geometry: visible and touchable are not looked at, so callers test them first.
bool GObject::HitTest(Vector2 global) const {
  return GlobalRect().Contains(global);
}

ButtonClickedEvent& GObject::onClick() {
  if (!onClick_) onClick_ = std::make_shared<ButtonClickedEvent>();
  return *onClick_;
}

bool GObject::hasClickListeners() const { return onClick_ && onClick_->listenerCount() > 0; }

void GObject::FireClick() {
  // Shared, so a listener that disposes this object doesn't pull the list away under the call.
  if (std::shared_ptr<ButtonClickedEvent> event = onClick_) event->Invoke();
}

void GObject::Draw(ToolkitCanvas&) {}

// The parent's RemoveChild is called without dispose, as this object is already being destroyed.
// When the parent started the disposal it has cleared parent_ beforehand, and the removal does
// nothing.
void GObject::OnObjectDestroy() {
  if (onClick_) onClick_->RemoveAllListeners();  // listeners often hold the object's owners
  RemoveFromParent();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GObject>("engine", "GObject")
      .Base<Object>()
      .Constructor([] { return MakeRef<GObject>(); })
      .Property("x", &GObject::x, [](GObject& g, float x) { g.SetXY(x, g.y()); })
      .Property("y", &GObject::y, [](GObject& g, float y) { g.SetXY(g.x(), y); })
      .Property("position", &GObject::position, &GObject::set_position)
      .Property("scaleX", &GObject::scaleX, [](GObject& g, float x) { g.SetScale(x, g.scaleY()); })
      .Property("scaleY", &GObject::scaleY, [](GObject& g, float y) { g.SetScale(g.scaleX(), y); })
      .Property("scale", &GObject::scale, [](GObject& g, Vector2 s) { g.SetScale(s.x, s.y); })
      .Property("width", &GObject::width, [](GObject& g, float w) { g.SetSize(w, g.height()); })
      .Property("height", &GObject::height, [](GObject& g, float h) { g.SetSize(g.width(), h); })
      .Property("visible", &GObject::visible, &GObject::set_visible)
      .Property("touchable", &GObject::touchable, &GObject::set_touchable)
      .Property("onClick", [](GObject& g) { return &g.onClick(); })
      .Method("SetSize", &GObject::SetSize, {"wv", "hv"})
      .Method("FireClick", &GObject::FireClick)
      .Property("parent", &GObject::parent)
      .Property("isDisposed", &GObject::isDisposed)
      .Method("SetXY", &GObject::SetXY, {"xv", "yv"})
      .Method("SetPosition", [](GObject& g, float x, float y, float z) { g.set_position({x, y, z}); },
              {"xv", "yv", "zv"})
      .Method("SetScale", &GObject::SetScale, {"wv", "hv"})
      .Method("LocalToGlobal", &GObject::LocalToGlobal, {"pt"})
      .Method("GlobalToLocal", &GObject::GlobalToLocal, {"pt"})
      .Method("RemoveFromParent", &GObject::RemoveFromParent)
      .Method("Dispose", &GObject::Dispose);
}
