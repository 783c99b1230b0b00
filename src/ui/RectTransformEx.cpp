/*
 * Gives scripts operations on a rectangle that tolerate a missing one. Each call passes its
 * pointer through LiveRect, then reads or writes the rectangle directly or hands its object to
 * GameObjectEx; nothing is stored between calls. Setters for one axis read the present pair,
 * replace one number and write the pair back. The reflection block names the functions twice, as
 * static methods and as extensions of RectTransform, so a new one needs both entries to be
 * callable on a rectangle.
 */
#include "src/ui/RectTransformEx.h"

#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "src/ui/GameObjectEx.h"

using engine::RectTransform;
using engine::Vector2;

namespace {
// Treats a destroyed rectangle like a null one, so callers need a single test for both. It has to
// come before any other use of r.
RectTransform* LiveRect(RectTransform* r) { return r && !r->IsDestroyed() ? r : nullptr; }
}  // namespace

void RectTransformEx::SetVisible(RectTransform* r, bool visible) {
  if (LiveRect(r)) GameObjectEx::SetVisible(r->gameObject(), visible);
}
// A missing rectangle gives the zero vector, which cannot be told from a real offset of (0, 0).
Vector2 RectTransformEx::GetOffsetMax(RectTransform* r) { return LiveRect(r) ? r->offsetMax() : Vector2{}; }
Vector2 RectTransformEx::GetOffsetMin(RectTransform* r) { return LiveRect(r) ? r->offsetMin() : Vector2{}; }
void RectTransformEx::SetOffsetMax(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_offsetMax({x, y});
}
void RectTransformEx::SetOffsetMin(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_offsetMin({x, y});
}
// The y is stored with its sign unchanged: with an upper-right offset of (5, 0), SetTop(r, -20)
// gives (5, -20).
void RectTransformEx::SetTop(RectTransform* r, float y) {
  if (LiveRect(r)) r->set_offsetMax({r->offsetMax().x, y});
}
void RectTransformEx::SetBottom(RectTransform* r, float y) {
  if (LiveRect(r)) r->set_offsetMin({r->offsetMin().x, y});
}
float RectTransformEx::GetAnchoredPositionX(RectTransform* r) { return LiveRect(r) ? r->anchoredPosition().x : 0; }
float RectTransformEx::GetAnchoredPositionY(RectTransform* r) { return LiveRect(r) ? r->anchoredPosition().y : 0; }
void RectTransformEx::SetAnchoredPosition(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_anchoredPosition({x, y});
}
void RectTransformEx::SetAnchoredPosX(RectTransform* r, float x) {
  if (LiveRect(r)) r->set_anchoredPosition({x, r->anchoredPosition().y});
}
void RectTransformEx::SetAnchoredPosY(RectTransform* r, float y) {
  if (LiveRect(r)) r->set_anchoredPosition({r->anchoredPosition().x, y});
}
// Adds to the present position, so repeated calls accumulate: (100, 50) moved by (10, -5) is (110,
// 45), and a second such call gives (120, 40).
void RectTransformEx::SetAnchoredPositionOffset(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_anchoredPosition(r->anchoredPosition() + Vector2{x, y});
}
void RectTransformEx::SetSize(RectTransform* r, float width, float height) {
  // Unlike the other setters, this one reports a missing rectangle; the return then keeps the null
  // or destroyed pointer from being used below.
  if (!LiveRect(r)) {
    engine::Debug::LogError("RectTransformEx.SetSize: the rectangle is missing");
    return;
  }
  r->set_sizeDelta({width, height});
}
void RectTransformEx::SetSizeX(RectTransform* r, float x) {
  if (LiveRect(r)) r->set_sizeDelta({x, r->sizeDelta().y});
}
void RectTransformEx::SetSizeY(RectTransform* r, float y) {
  if (LiveRect(r)) r->set_sizeDelta({r->sizeDelta().x, y});
}
// Reads the size delta, the same value SetSizeX writes, and not the width of rect().
float RectTransformEx::GetSizeX(RectTransform* r) { return LiveRect(r) ? r->sizeDelta().x : 0; }
float RectTransformEx::GetSizeY(RectTransform* r) { return LiveRect(r) ? r->sizeDelta().y : 0; }
// Only the pivot is written; the anchored position and size delta are not adjusted here to
// compensate.
void RectTransformEx::SetPivot(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_pivot({x, y});
}
// The two anchor corners are written by separate calls, so moving both takes SetAnchorMax and
// SetAnchorMin.
void RectTransformEx::SetAnchorMax(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_anchorMax({x, y});
}
void RectTransformEx::SetAnchorMin(RectTransform* r, float x, float y) {
  if (LiveRect(r)) r->set_anchorMin({x, y});
}

// Script description; scripts call these as methods of UI rectangles.
TOLVA_REFLECT {
  using namespace engine;
  using R = RectTransformEx;
  ClassBuilder<RectTransformEx>("", "RectTransformEx")
      .Static()
      .Method("SetVisible", &R::SetVisible, {"r", "visible"})
      .Method("GetOffsetMax", &R::GetOffsetMax, {"r"})
      .Method("GetOffsetMin", &R::GetOffsetMin, {"r"})
      .Method("SetOffsetMax", &R::SetOffsetMax, {"r", "x", "y"})
      .Method("SetOffsetMin", &R::SetOffsetMin, {"r", "x", "y"})
      .Method("SetTop", &R::SetTop, {"r", "y"})
      .Method("SetBottom", &R::SetBottom, {"r", "y"})
      .Method("GetAnchoredPositionX", &R::GetAnchoredPositionX, {"r"})
      .Method("GetAnchoredPositionY", &R::GetAnchoredPositionY, {"r"})
      .Method("SetAnchoredPosition", &R::SetAnchoredPosition, {"r", "x", "y"})
      .Method("SetAnchoredPosX", &R::SetAnchoredPosX, {"r", "x"})
      .Method("SetAnchoredPosY", &R::SetAnchoredPosY, {"r", "y"})
      .Method("SetAnchoredPositionOffset", &R::SetAnchoredPositionOffset, {"r", "x", "y"})
      .Method("SetSize", &R::SetSize, {"r", "width", "height"})
      .Method("SetSizeX", &R::SetSizeX, {"r", "x"})
      .Method("SetSizeY", &R::SetSizeY, {"r", "y"})
      .Method("GetSizeX", &R::GetSizeX, {"r"})
      .Method("GetSizeY", &R::GetSizeY, {"r"})
      .Method("SetPivot", &R::SetPivot, {"r", "x", "y"})
      .Method("SetAnchorMax", &R::SetAnchorMax, {"r", "x", "y"})
      .Method("SetAnchorMin", &R::SetAnchorMin, {"r", "x", "y"})
      .Extends<RectTransform>({"SetVisible", "GetOffsetMax", "GetOffsetMin", "SetOffsetMax", "SetOffsetMin", "SetTop",
                               "SetBottom", "GetAnchoredPositionX", "GetAnchoredPositionY", "SetAnchoredPosition",
                               "SetAnchoredPosX", "SetAnchoredPosY", "SetAnchoredPositionOffset", "SetSize", "SetSizeX",
                               "SetSizeY", "GetSizeX", "GetSizeY", "SetPivot", "SetAnchorMax", "SetAnchorMin"});
}
