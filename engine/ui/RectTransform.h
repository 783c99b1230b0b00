#pragma once
// RectTransform: the rectangle of a UI object, placed in its parent's
// rectangle by anchors (`engine.RectTransform` for scripts). It sits beside
// the object's Transform and drives that transform's local x and y.
//
// Model (all in the parent rectangle's coordinates, its pivot at 0):
//  - anchorMin / anchorMax: fractions of the parent rectangle; the anchor
//    box runs from lerp(parent, anchorMin) to lerp(parent, anchorMax);
//  - sizeDelta: the rectangle's size minus the anchor box's size;
//  - pivot: the rectangle's own origin, as fractions of its size;
//  - anchoredPosition: where the pivot sits relative to the anchor box's
//    point at the pivot's fractions; it is the transform's local x and y
//    minus that point, so moving the transform moves it too;
//  - offsetMin / offsetMax: the rectangle's lower-left and upper-right
//    corners relative to anchorMin's and anchorMax's corners of the anchor box;
//  - rect: the rectangle in its own coordinates, (-pivot * size, size).
// A parent without a RectTransform counts as an empty rectangle at its origin.
//
// Layout: changing a rectangle's size, anchors or pivot keeps the
// anchoredPosition of it and of its child rectangles, re-placing their
// transforms, so children with stretched anchors follow a resized parent
// (a canvas following the window does the same, see Canvas).
#include <vector>

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  // The object's RectTransform, added if it has none (UI components need one).
  static RectTransform* Ensure(GameObject* go);

  Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void set_pivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(Vector2 v);
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void set_anchoredPosition3D(Vector3 v);
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  // The rectangle in its own coordinates.
  Rect rect() const;
  // The parent's rectangle (empty at the origin without a parent rectangle).
  Rect parentRect() const;
  RectTransform* parentRectTransform() const;

  // Sets the size along one axis, keeping the anchors (sizeDelta changes).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one edge of the parent, `inset` from it, with `size`.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::vector<Vector3> GetWorldCorners() const;
  std::vector<Vector3> GetLocalCorners() const;

  // Re-places this rectangle's transform and those below it for their
  // current parents (after a parent was resized by other means).
  void ForceUpdateRectTransforms();

  // The anchoredPosition of `child` if its parent rectangle were `parent`.
  static Vector2 AnchorReference(const RectTransform& child, Rect parent);

 private:
  void Place(Vector2 anchored);
  // Runs `change` keeping the anchoredPosition of this rectangle and its children.
  template <typename F>
  void Keeping(F change);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
