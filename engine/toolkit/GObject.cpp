#include "engine/toolkit/GObject.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/GRoot.h"

namespace engine {

void GObject::RemoveFromParent() {
  if (parent_) parent_->RemoveChild(this);
}

Vector2 GObject::LocalToGlobal(Vector2 local) const {
  Vector2 inParent{position_.x + scale_.x * local.x, position_.y + scale_.y * local.y};
  return parent_ ? parent_->LocalToGlobal(inParent) : inParent;
}

Vector2 GObject::GlobalToLocal(Vector2 global) const {
  Vector2 inParent = parent_ ? parent_->GlobalToLocal(global) : global;
  auto safe = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
  return {safe(inParent.x - position_.x, scale_.x), safe(inParent.y - position_.y, scale_.y)};
}

void GObject::OnObjectDestroy() { RemoveFromParent(); }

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
