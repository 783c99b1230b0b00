#pragma once
// GRoot: the root of the UI toolkit's objects, one per world (GRoot::inst(),
// created on first use, disposed with its world). It holds its children in
// drawing order; a child belongs to one parent at a time, so adding it here
// takes it from its old parent.
//
// Removing a child without disposing it leaves it alive for whoever holds it;
// with `dispose` it is destroyed. Disposing the root disposes its children.
#include <string_view>
#include <vector>

#include "engine/toolkit/GObject.h"

namespace engine {

class GRoot : public GObject {
 public:
  // Null only when no world exists.
  static GRoot* inst();

  int numChildren() const { return static_cast<int>(children_.size()); }
  // False (one error line) for an empty or disposed child, or a root.
  bool AddChild(GObject* child) { return AddChildAt(child, numChildren()); }
  // `index` is clamped into 0..numChildren.
  bool AddChildAt(GObject* child, int index);
  // Nothing happens for an object that is not a child.
  void RemoveChild(GObject* child, bool dispose = false);
  // The removed child (null, with nothing done, for a bad index); when
  // disposed, its Ref already tests false.
  Ref<GObject> RemoveChildAt(int index, bool dispose = false);
  // Children beginIndex..endIndex inclusive; a negative or too large
  // endIndex means the last child.
  void RemoveChildren(int beginIndex = 0, int endIndex = -1, bool dispose = false);

  GObject* GetChildAt(int index) const;
  // The first child with that name, or null.
  GObject* GetChild(std::string_view name) const;
  int GetChildIndex(const GObject* child) const;

 protected:
  void OnObjectDestroy() override;

 private:
  std::vector<Ref<GObject>> children_;
};

}  // namespace engine
