/*
 * Keeps the top-level toolkit objects of a world in an ordered list and creates that list's owner
 * on demand. Creating the root also attaches the stage that draws it and feeds it pointer events.
 * Additions pass through AddChildAt and removals through RemoveChildAt, apart from reordering
 * inside the same root, so the list and each child's parent pointer change together.
 */
#include "engine/toolkit/GRoot.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/ToolkitStage.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// The world's root; it goes with the world.
struct RootSlot {
  Ref<GRoot> root;
  // Disposes explicitly because others may still hold a Ref to the root; letting go of this one
  // alone would not destroy it or its children.
  ~RootSlot() {
    if (root) root->Dispose();
  }
};
}  // namespace

// The slot is filled before Attach runs, so a nested call during the attachment would find this
// root instead of making a second one.
GRoot* GRoot::inst() {
  World* w = World::Current();
  if (!w) return nullptr;
  RootSlot& slot = w->Service<RootSlot>();
  if (!slot.root) {
    slot.root = MakeRef<GRoot>();
    slot.root->set_name("GRoot");
    ToolkitStage::Attach(*w, slot.root.raw());
  }
  return slot.root.raw();
}

// Also moves a child that is already here. The index counts positions after the child has left its
// old place: with A, B, C, adding A at 1 gives B, A, C.
bool GRoot::AddChildAt(GObject* child, int index) {
  if (!child || child->IsDestroyed() || dynamic_cast<GRoot*>(child) || IsDestroyed()) {
    Debug::LogError("GRoot.AddChild: the child is missing, disposed or a root");
    return false;
  }
  // Holds the child while it is out of every list; the old parent's entry may have been the last
  // reference.
  Ref<GObject> keep(child);
  if (child->parent_ == this) {
    children_.erase(std::find(children_.begin(), children_.end(), keep));
  } else {
    child->RemoveFromParent();
  }
  // Clamped after the removal, since the list may have just shrunk. AddChild on a present child of
  // three passes 3, which becomes 2, the new end.
  index = std::clamp(index, 0, numChildren());
  children_.insert(children_.begin() + index, keep);
  child->parent_ = this;
  return true;
}

void GRoot::RemoveChild(GObject* child, bool dispose) {
  int index = GetChildIndex(child);
  if (index >= 0) RemoveChildAt(index, dispose);
}

// The child leaves the list and loses its parent pointer before Dispose, so its own teardown finds
// no parent to detach from. The local Ref keeps it alive until the caller has the result.
Ref<GObject> GRoot::RemoveChildAt(int index, bool dispose) {
  if (index < 0 || index >= numChildren()) return {};
  Ref<GObject> child = children_[static_cast<size_t>(index)];
  children_.erase(children_.begin() + index);
  child->parent_ = nullptr;
  if (dispose) child->Dispose();
  return child;
}

// Removes at beginIndex each time because the rest shift down: 1..2 of A, B, C, D takes B, then C.
// In an empty root endIndex becomes -1 and the loop does not run. A negative beginIndex removes
// nothing.
void GRoot::RemoveChildren(int beginIndex, int endIndex, bool dispose) {
  if (endIndex < 0 || endIndex >= numChildren()) endIndex = numChildren() - 1;
  if (beginIndex < 0) return;
  for (int i = beginIndex; i <= endIndex; ++i) RemoveChildAt(beginIndex, dispose);
}

GObject* GRoot::GetChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return children_[static_cast<size_t>(index)].raw();
}

GObject* GRoot::GetChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name() == name) return c.raw();
  return nullptr;
}

int GRoot::GetChildIndex(const GObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].raw() == child) return static_cast<int>(i);
  return -1;
}

// Children are disposed while the root still has its own state; the base teardown then clears the
// click listeners.
void GRoot::OnObjectDestroy() {
  RemoveChildren(0, -1, true);
  GObject::OnObjectDestroy();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GRoot>("engine", "GRoot")
      .Base<GObject>()
      .StaticProperty("inst", [] { return GRoot::inst(); })
      .Property("numChildren", &GRoot::numChildren)
      .Method("AddChild", [](GRoot& r, GObject* child) { r.AddChild(child); return child; }, {"child"})
      .Method("AddChildAt", [](GRoot& r, GObject* child, int index) { r.AddChildAt(child, index); return child; },
              {"child", "index"})
      .Method("RemoveChild", [](GRoot& r, GObject* child, bool dispose) { r.RemoveChild(child, dispose); return child; },
              {"child", Arg("dispose", false)})
      .Method("RemoveChildAt", [](GRoot& r, int index, bool dispose) { return r.RemoveChildAt(index, dispose).get(); },
              {"index", Arg("dispose", false)})
      .Method("RemoveChildren", [](GRoot& r) { r.RemoveChildren(); })
      .Method("RemoveChildren", &GRoot::RemoveChildren, {"beginIndex", "endIndex", "dispose"})
      .Method("GetChildAt", &GRoot::GetChildAt, {"index"})
      .Method("GetChild", &GRoot::GetChild, {"name"})
      .Method("GetChildIndex", &GRoot::GetChildIndex, {"child"});
}
