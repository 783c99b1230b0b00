/*
 * Computes a UI rectangle from its parent's rectangle and keeps the object's Transform in step
 * with it. Anchors, pivot and sizeDelta are stored, while rect and anchoredPosition are worked out
 * on each call, the latter from the transform's local position. A change to a stored value would
 * therefore alter the anchored positions that depend on it. The setters avoid this by going
 * through Keeping, which records the positions, makes the change and places the transforms again.
 */
#include "engine/ui/RectTransform.h"

#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {

float RectLerp(float a, float b, float t) { return a + (b - a) * t; }

// The rectangles below `t`, parents first, with their anchored positions.
void CollectRectsBelow(const Transform* t, std::vector<std::pair<Ref<RectTransform>, Vector2>>& out) {
  if (!t) return;
  for (const auto& child : t->children()) {
    if (!child || !child->gameObject()) continue;
    if (auto* crt = child->gameObject()->GetComponent<RectTransform>())
      out.emplace_back(Ref<RectTransform>(crt), crt->anchoredPosition());
    // The walk goes on below a child that has no RectTransform of its own, so rectangles deeper
    // down are collected too.
    CollectRectsBelow(child.raw(), out);
  }
}

}  // namespace

RectTransform* RectTransform::Ensure(GameObject* go) {
  if (!go) return nullptr;
  if (auto* rt = go->GetComponent<RectTransform>()) return rt;
  return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRectTransform() const {
  Transform* t = transform();
  Transform* p = t ? t->parent() : nullptr;
  return p && p->gameObject() ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  RectTransform* p = parentRectTransform();
  return p ? p->rect() : Rect{};
}

// Asks the parent for its rectangle, which asks its own parent in turn, so nothing is cached. With
// a parent 800 wide, anchors 0 to 1, sizeDelta -20 and pivot 0.5, the width is 780 and x starts at
// -390.
Rect RectTransform::rect() const {
  const Rect parent = parentRect();
  const float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  const float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  return {-pivot_.x * w, -pivot_.y * h, w, h};
}

// Returns the point, in the parent's coordinates, from which anchoredPosition is measured. For a
// parent running from -400 with width 800, anchors 0.25 to 0.75 and pivot 0, x is -400 + 800 *
// 0.25 = -200.
Vector2 RectTransform::AnchorReference(const RectTransform& child, Rect parent) {
  const float ax = RectLerp(child.anchorMin_.x, child.anchorMax_.x, child.pivot_.x);
  const float ay = RectLerp(child.anchorMin_.y, child.anchorMax_.y, child.pivot_.y);
  return {parent.x + parent.width * ax, parent.y + parent.height * ay};
}

// The inverse of Place: local x and y minus the anchor reference. Without a transform the local
// position counts as zero.
Vector2 RectTransform::anchoredPosition() const {
  const Transform* t = transform();
  const Vector3 local = t ? t->localPosition() : Vector3{};
  return Vector2{local.x, local.y} - AnchorReference(*this, parentRect());
}

void RectTransform::Place(Vector2 anchored) {
  Transform* t = transform();
  if (!t) return;
  const Vector2 p = AnchorReference(*this, parentRect()) + anchored;
  const Vector3 local = t->localPosition();
  // Local z is written back as it was, since anchors govern x and y only.
  t->set_localPosition({p.x, p.y, local.z});
}

void RectTransform::set_anchoredPosition(Vector2 v) { Place(v); }

Vector3 RectTransform::anchoredPosition3D() const {
  const Vector2 a = anchoredPosition();
  const Transform* t = transform();
  return {a.x, a.y, t ? t->localPosition().z : 0};
}

void RectTransform::set_anchoredPosition3D(Vector3 v) {
  // Place leaves z alone, so z is written in a second step.
  Place({v.x, v.y});
  if (Transform* t = transform()) {
    Vector3 local = t->localPosition();
    local.z = v.z;
    t->set_localPosition(local);
  }
}

template <typename F>
void RectTransform::Keeping(F change) {
  // The positions must be read before the change, because they are derived from the values it
  // alters. If a parent with pivot 0.5 grows from 800 to 1000 wide, a child anchored to its right
  // edge at -10 has its reference point move from 400 to 500, and so its local x goes from 390 to
  // 490.
  const Vector2 own = anchoredPosition();
  std::vector<std::pair<Ref<RectTransform>, Vector2>> below;
  CollectRectsBelow(transform(), below);
  change();
  Place(own);
  for (auto& [child, anchored] : below)
    if (child) child->Place(anchored);
}

void RectTransform::set_anchorMin(Vector2 v) {
  // An unchanged value skips the walk over all rectangles below; the other setters built this way
  // do the same.
  if (v.x == anchorMin_.x && v.y == anchorMin_.y) return;
  Keeping([&] { anchorMin_ = v; });
}
void RectTransform::set_anchorMax(Vector2 v) {
  if (v.x == anchorMax_.x && v.y == anchorMax_.y) return;
  Keeping([&] { anchorMax_ = v; });
}
void RectTransform::set_pivot(Vector2 v) {
  if (v.x == pivot_.x && v.y == pivot_.y) return;
  // The anchored position stays, so the rectangle moves around its pivot: at width 100, going from
  // pivot 0.5 to 0 turns local x from -50..50 into 0..100.
  Keeping([&] { pivot_ = v; });
}
void RectTransform::set_sizeDelta(Vector2 v) {
  if (v.x == sizeDelta_.x && v.y == sizeDelta_.y) return;
  Keeping([&] { sizeDelta_ = v; });
}

// With anchored x 10, sizeDelta 100 and pivot 0.5, offsetMin is -40 and offsetMax is 60.
Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2{sizeDelta_.x * pivot_.x, sizeDelta_.y * pivot_.y}; }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2{sizeDelta_.x * (1 - pivot_.x), sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and leaves offsetMax where it was, by shrinking the size and
// shifting the pivot by its share. From anchored x 10, sizeDelta 100 and pivot 0.5, setting -20
// gives an offset of 20, so sizeDelta is 80 and anchored x is 20; offsetMax is still 60.
void RectTransform::set_offsetMin(Vector2 v) {
  const Vector2 offset = v - offsetMin();
  const Vector2 anchored = anchoredPosition();
  Keeping([&] { sizeDelta_ = sizeDelta_ - offset; });
  Place(anchored + Vector2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)});
}

void RectTransform::set_offsetMax(Vector2 v) {
  const Vector2 offset = v - offsetMax();
  const Vector2 anchored = anchoredPosition();
  Keeping([&] { sizeDelta_ = sizeDelta_ + offset; });
  // Here the size grows from the fixed lower-left corner, so the pivot moves by offset * pivot.
  Place(anchored + Vector2{offset.x * pivot_.x, offset.y * pivot_.y});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Rect parent = parentRect();
  Vector2 delta = sizeDelta_;
  if (axis == Axis::Horizontal)
    delta.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  else
    delta.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  set_sizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool far = edge == Edge::Top || edge == Edge::Right;
  const float anchor = far ? 1.0f : 0.0f;
  Vector2 amin = anchorMin_, amax = anchorMax_, delta = sizeDelta_;
  // Starts from the current position so that the axis not concerned keeps its value.
  Vector2 anchored = anchoredPosition();
  if (vertical) {
    amin.y = amax.y = anchor;
    delta.y = size;
    // The pivot's distance from the edge is the inset plus the part of the size between them,
    // negative when measured from the far edge. With size 40, inset 10 and pivot 0.5, Top gives
    // -30 and Bottom gives 30.
    anchored.y = far ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
  } else {
    amin.x = amax.x = anchor;
    delta.x = size;
    anchored.x = far ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
  }
  // All three values change inside one call, so the rectangles below are placed once, against the
  // final result.
  Keeping([&] {
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = delta;
  });
  Place(anchored);
}

std::vector<Vector3> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {{r.xMin(), r.yMin(), 0}, {r.xMin(), r.yMax(), 0}, {r.xMax(), r.yMax(), 0}, {r.xMax(), r.yMin(), 0}};
}

std::vector<Vector3> RectTransform::GetWorldCorners() const {
  std::vector<Vector3> corners = GetLocalCorners();
  if (const Transform* t = transform())
    for (auto& c : corners) c = t->TransformPoint(c);
  return corners;
}

void RectTransform::ForceUpdateRectTransforms() {
  // Transforms already hold the positions; re-placing keeps each anchored position.
  Keeping([] {});
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<RectTransform::Axis>("engine", "RectTransformAxis")
      .Member("Horizontal", RectTransform::Axis::Horizontal)
      .Member("Vertical", RectTransform::Axis::Vertical);
  EnumBuilder<RectTransform::Edge>("engine", "RectTransformEdge")
      .Member("Left", RectTransform::Edge::Left)
      .Member("Right", RectTransform::Edge::Right)
      .Member("Top", RectTransform::Edge::Top)
      .Member("Bottom", RectTransform::Edge::Bottom);
  ClassBuilder<RectTransform>("engine", "RectTransform")
      .Base<Component>()
      .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
      .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
      .Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
      .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
      .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
      .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D)
      .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
      .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
      .Property("rect", &RectTransform::rect)
      .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors, {"axis", "size"})
      .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge,
              {"edge", "inset", "size"})
      .Method("GetWorldCorners", &RectTransform::GetWorldCorners)
      .Method("GetLocalCorners", &RectTransform::GetLocalCorners)
      .Method("ForceUpdateRectTransforms", &RectTransform::ForceUpdateRectTransforms);
}
