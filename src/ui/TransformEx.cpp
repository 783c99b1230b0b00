/*
 * Forwards calls made on a transform to the GameObjectEx helpers and describes them to the script
 * layer. The wrappers first turn the transform into its live game object with GoOf, so a null or
 * destroyed transform goes on as a null object. SetPositionZ and the single-axis scale functions
 * read the transform themselves, so they test GoOf before touching it. No state is kept between
 * calls. The script description at the end registers the static functions and then lists by name
 * those that can be called as methods of a Transform, so a new helper needs an entry in both
 * places.
 */
#include "src/ui/TransformEx.h"

#include <utility>

#include "engine/animation/Animator.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/animation/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/video/VideoPlayer.h"

using engine::GameObject;
using engine::Transform;
using G = GameObjectEx;

// GoOf's null is handed on unchecked here and in the other one-line forwards, so the GameObjectEx
// function behind each of them has to cope with a null object.
Transform* TransformEx::Get(Transform* t, const std::string& name) { return G::Get(GoOf(t), name); }

// Looks for a component that fits the class description and attaches a new one only when the
// search fails. It takes a game object instead of a transform, which is why the script description
// registers it but leaves it out of the names added to Transform. A dead object or a null type
// gives null without a log line.
engine::Component* TransformEx::GetOrAdd(GameObject* go, const engine::TypeInfo* type) {
  if (!G::Alive(go) || !type) return nullptr;
  // The test is IsInstance, not equality of class descriptions, and the first component that
  // passes is returned. Callers can therefore repeat the call without piling up components.
  if (engine::Component* c = go->FindComponent([type](engine::Component* c) { return type->IsInstance(c); })) return c;
  // The Ref holds the new component until it is attached to the object below.
  engine::Ref<engine::Component> made = type->CreateComponent();
  // An empty result means the class can't be made as a component. The class name goes into the
  // log, because the caller only gets null, the same answer as for a dead object.
  if (!made) {
    engine::Debug::LogError("TransformEx.GetOrAdd: " + type->name() + " is not a component that can be added");
    return nullptr;
  }
  // The pointer handed out is the one Attach returns, so the caller sees the component as it sits
  // on the object.
  return go->Attach(made);
}

// Does the work of the header's GetComponent template for one fixed type. As a plain function it
// has an address that the script description can register; the typed getters below follow the same
// pattern.
engine::Text* TransformEx::GetTextComponent(Transform* t, const std::string& name) {
  return G::GetTextComponent(GoOf(t), name);
}
engine::Image* TransformEx::GetImageComponent(Transform* t, const std::string& name) {
  return G::GetImageComponent(GoOf(t), name);
}
engine::Button* TransformEx::GetButtonComponent(Transform* t, const std::string& name) {
  return G::GetButtonComponent(GoOf(t), name);
}
engine::ScrollRect* TransformEx::GetScrollRectComponent(Transform* t, const std::string& name) {
  return G::GetScrollRectComponent(GoOf(t), name);
}
engine::Toggle* TransformEx::GetToggleComponent(Transform* t, const std::string& name) {
  return G::GetToggleComponent(GoOf(t), name);
}
engine::Slider* TransformEx::GetSliderComponent(Transform* t, const std::string& name) {
  return G::GetSliderComponent(GoOf(t), name);
}
engine::RectTransform* TransformEx::GetRectTransformComponent(Transform* t, const std::string& name) {
  return G::GetRectTransformComponent(GoOf(t), name);
}
engine::ParticleSystem* TransformEx::GetParticleComponent(Transform* t, const std::string& name) {
  return G::GetParticleComponent(GoOf(t), name);
}
engine::CanvasGroup* TransformEx::GetCanvasGroupComponent(Transform* t, const std::string& name) {
  return G::GetCanvasGroupComponent(GoOf(t), name);
}
engine::Animator* TransformEx::GetAnimatorComponent(Transform* t, const std::string& name) {
  return G::GetAnimatorComponent(GoOf(t), name);
}
engine::InputField* TransformEx::GetInputFieldComponent(Transform* t, const std::string& name) {
  return G::GetInputFieldComponent(GoOf(t), name);
}
engine::Animation* TransformEx::GetAnimationComponent(Transform* t, const std::string& name) {
  return G::GetAnimationComponent(GoOf(t), name);
}
engine::VideoPlayer* TransformEx::GetVideoComponent(Transform* t, const std::string& name) {
  return G::GetVideoComponent(GoOf(t), name);
}
// Only the parent is resolved through GoOf; the child is passed on as given, null or not.
GameObject* TransformEx::AddChild(Transform* t, GameObject* child) { return G::AddChild(GoOf(t), child); }
void TransformEx::SetVisible(Transform* t, bool visible) { G::SetVisible(GoOf(t), visible); }
void TransformEx::SetParentVisible(Transform* t, bool visible) { G::SetParentVisible(GoOf(t), visible); }
// Works on the children of the transform's object; the transform passed in serves only to find
// that object.
void TransformEx::ClearChildren(Transform* t) { G::ClearChildren(GoOf(t)); }
// With local set, the coordinates are relative to the parent, otherwise they are world
// coordinates. C++ callers must always pass the flag, while scripts may leave it out and get
// false.
void TransformEx::SetPosition(Transform* t, float x, float y, float z, bool local) {
  G::SetPosition(GoOf(t), x, y, z, local);
}
// X and Y have their own helpers in GameObjectEx, whereas Z is put together in SetPositionZ from a
// read and a full write.
void TransformEx::SetPositionX(Transform* t, float x, bool local) { G::SetPositionX(GoOf(t), x, local); }
void TransformEx::SetPositionY(Transform* t, float y, bool local) { G::SetPositionY(GoOf(t), y, local); }
// Changes one axis by reading the current position and writing all three values back. A world
// position of (1, 2, 3) with z = 5 and local false becomes SetPosition(go, 1, 2, 5, false).
void TransformEx::SetPositionZ(Transform* t, float z, bool local) {
  GameObject* go = GoOf(t);
  // Has to come before the read below, which dereferences t.
  if (!go) return;
  // The read must use the same space as the write. Under an unrotated, unscaled parent at (10, 0,
  // 0), a local position of (1, 2, 3) is (11, 2, 3) in the world; mixing the two would move the
  // object by 10 along x.
  const engine::Vector3 p = local ? t->localPosition() : t->position();
  G::SetPosition(go, p.x, p.y, z, local);
}
// The position getters take the same local flag as the setters, so a value that is read and then
// written back needs the same flag in both calls.
float TransformEx::GetPositionX(Transform* t, bool local) { return G::GetPositionX(GoOf(t), local); }
float TransformEx::GetPositionY(Transform* t, bool local) { return G::GetPositionY(GoOf(t), local); }
float TransformEx::GetPositionZ(Transform* t, bool local) { return G::GetPositionZ(GoOf(t), local); }
// The three single-axis scale setters end up here, so a change to how scale is written takes
// effect for them too.
void TransformEx::SetScale(Transform* t, float x, float y, float z) { G::SetScale(GoOf(t), x, y, z); }
// Keeps the other two axes by reading them from the local scale: (1, 2, 3) with x = 4 is written
// as (4, 2, 3). GoOf serves only as the liveness test here, and SetScale resolves the object
// again.
void TransformEx::SetScaleX(Transform* t, float x) {
  if (GoOf(t)) SetScale(t, x, t->localScale().y, t->localScale().z);
}
// Same read and write for the middle axis: (1, 2, 3) with y = 4 gives (1, 4, 3). The test comes
// first because the arguments dereference t.
void TransformEx::SetScaleY(Transform* t, float y) {
  if (GoOf(t)) SetScale(t, t->localScale().x, y, t->localScale().z);
}
// Same for the last axis: (1, 2, 3) with z = 4 gives (1, 2, 4).
void TransformEx::SetScaleZ(Transform* t, float z) {
  if (GoOf(t)) SetScale(t, t->localScale().x, t->localScale().y, z);
}
// Reads the local scale, the one the setters above start from. A dead transform gives 0, which a
// caller can't tell from a real scale of 0.
float TransformEx::GetScaleX(Transform* t) { return GoOf(t) ? t->localScale().x : 0; }
float TransformEx::GetScaleY(Transform* t) { return GoOf(t) ? t->localScale().y : 0; }
float TransformEx::GetScaleZ(Transform* t) { return GoOf(t) ? t->localScale().z : 0; }
// The local flag is optional for scripts and defaults to false, as with positions.
void TransformEx::SetRotation(Transform* t, float x, float y, float z, bool local) {
  G::SetRotation(GoOf(t), x, y, z, local);
}
float TransformEx::GetRotationX(Transform* t, bool local) { return G::GetRotationX(GoOf(t), local); }
float TransformEx::GetRotationY(Transform* t, bool local) { return G::GetRotationY(GoOf(t), local); }
float TransformEx::GetRotationZ(Transform* t, bool local) { return G::GetRotationZ(GoOf(t), local); }
void TransformEx::SetSize(Transform* t, float width, float height) { G::SetSize(GoOf(t), width, height); }
void TransformEx::SetSizeX(Transform* t, float x) { G::SetSizeX(GoOf(t), x); }
void TransformEx::SetSizeY(Transform* t, float y) { G::SetSizeY(GoOf(t), y); }
float TransformEx::GetSizeDeltaX(Transform* t) { return G::GetSizeDeltaX(GoOf(t)); }
float TransformEx::GetSizeDeltaY(Transform* t) { return G::GetSizeDeltaY(GoOf(t)); }
// The target is taken by value, so the caller's vector stays unchanged.
void TransformEx::LerpToTargetPos(Transform* t, engine::Vector3 targetPos, float speed) {
  G::LerpToTargetPos(GoOf(t), targetPos, speed);
}
void TransformEx::ImageSize(Transform* t) { G::ImageSize(GoOf(t)); }
void TransformEx::LoadSprite(Transform* t, const std::string& resPath) { G::LoadSprite(GoOf(t), resPath); }
void TransformEx::SetText(Transform* t, const std::string& str) { G::SetText(GoOf(t), str); }
// The text is the last argument in both overloads, and the name comes before it. The script
// description registers the two under one name and picks each by its argument types.
void TransformEx::SetText(Transform* t, const std::string& name, const std::string& str) {
  G::SetText(GoOf(t), name, str);
}
void TransformEx::SetTextColor(Transform* t, float r, float g, float b, float a) {
  G::SetTextColor(GoOf(t), r, g, b, a);
}
// The callback is taken by value and moved on, which spares a second copy of whatever it has
// captured.
void TransformEx::AddButtonListener(Transform* t, std::function<void()> call) {
  G::AddButtonListener(GoOf(t), std::move(call));
}
// Has the same hand-over of the callback, with a name passed along to GameObjectEx; scripts reach
// both forms under the one method name.
void TransformEx::AddButtonListener(Transform* t, const std::string& name, std::function<void()> call) {
  G::AddButtonListener(GoOf(t), name, std::move(call));
}
void TransformEx::AnimationPlay(Transform* t, const std::string& name) { G::AnimationPlay(GoOf(t), name); }

// Script description; scripts call these as methods of transforms.
TOLVA_REFLECT {
  using namespace engine;
  using T = TransformEx;
  ClassBuilder<TransformEx>("", "TransformEx")
      .Static()
      .Method("Get", &T::Get, {"t", "name"})
      .Method("GetTextComponent", &T::GetTextComponent, {"t", "name"})
      .Method("GetImageComponent", &T::GetImageComponent, {"t", "name"})
      .Method("GetButtonComponent", &T::GetButtonComponent, {"t", "name"})
      .Method("GetScrollRectComponent", &T::GetScrollRectComponent, {"t", "name"})
      .Method("GetToggleComponent", &T::GetToggleComponent, {"t", "name"})
      .Method("GetSliderComponent", &T::GetSliderComponent, {"t", "name"})
      .Method("GetRectTransformComponent", &T::GetRectTransformComponent, {"t", "name"})
      .Method("GetParticleComponent", &T::GetParticleComponent, {"t", "name"})
      .Method("GetCanvasGroupComponent", &T::GetCanvasGroupComponent, {"t", "name"})
      .Method("GetAnimatorComponent", &T::GetAnimatorComponent, {"t", "name"})
      .Method("GetInputFieldComponent", &T::GetInputFieldComponent, {"t", "name"})
      .Method("GetAnimationComponent", &T::GetAnimationComponent, {"t", "name"})
      .Method("GetVideoComponent", &T::GetVideoComponent, {"t", "name"})
      .Method("GetOrAdd", static_cast<Component* (*)(GameObject*, const TypeInfo*)>(&T::GetOrAdd), {"go", "type"})
      .Method("AddChild", &T::AddChild, {"t", "child"})
      .Method("SetVisible", &T::SetVisible, {"t", "visible"})
      .Method("SetParentVisible", &T::SetParentVisible, {"t", "visible"})
      .Method("ClearChildren", &T::ClearChildren, {"t"})
      .Method("SetPosition", &T::SetPosition, {"t", "x", "y", "z", Arg("local", false)})
      .Method("SetPositionX", &T::SetPositionX, {"t", "x", Arg("local", false)})
      .Method("SetPositionY", &T::SetPositionY, {"t", "y", Arg("local", false)})
      .Method("SetPositionZ", &T::SetPositionZ, {"t", "z", Arg("local", false)})
      .Method("GetPositionX", &T::GetPositionX, {"t", Arg("local", false)})
      .Method("GetPositionY", &T::GetPositionY, {"t", Arg("local", false)})
      .Method("GetPositionZ", &T::GetPositionZ, {"t", Arg("local", false)})
      .Method("SetScale", &T::SetScale, {"t", "x", "y", "z"})
      .Method("SetScaleX", &T::SetScaleX, {"t", "x"})
      .Method("SetScaleY", &T::SetScaleY, {"t", "y"})
      .Method("SetScaleZ", &T::SetScaleZ, {"t", "z"})
      .Method("GetScaleX", &T::GetScaleX, {"t"})
      .Method("GetScaleY", &T::GetScaleY, {"t"})
      .Method("GetScaleZ", &T::GetScaleZ, {"t"})
      .Method("SetRotation", &T::SetRotation, {"t", "x", "y", "z", Arg("local", false)})
      .Method("GetRotationX", &T::GetRotationX, {"t", Arg("local", false)})
      .Method("GetRotationY", &T::GetRotationY, {"t", Arg("local", false)})
      .Method("GetRotationZ", &T::GetRotationZ, {"t", Arg("local", false)})
      .Method("SetSize", &T::SetSize, {"t", "width", "height"})
      .Method("SetSizeX", &T::SetSizeX, {"t", "x"})
      .Method("SetSizeY", &T::SetSizeY, {"t", "y"})
      .Method("GetSizeDeltaX", &T::GetSizeDeltaX, {"t"})
      .Method("GetSizeDeltaY", &T::GetSizeDeltaY, {"t"})
      .Method("LerpToTargetPos", &T::LerpToTargetPos, {"t", "targetPos", "speed"})
      .Method("ImageSize", &T::ImageSize, {"t"})
      .Method("LoadSprite", &T::LoadSprite, {"t", "resPath"})
      .Method("SetText", Overload<Transform*, const std::string&>(&T::SetText), {"t", "str"})
      .Method("SetText", Overload<Transform*, const std::string&, const std::string&>(&T::SetText), {"t", "name", "str"})
      .Method("SetTextColor", &T::SetTextColor, {"t", "r", "g", "b", "a"})
      .Method("AddButtonListener", Overload<Transform*, std::function<void()>>(&T::AddButtonListener), {"t", "call"})
      .Method("AddButtonListener", Overload<Transform*, const std::string&, std::function<void()>>(&T::AddButtonListener),
              {"t", "name", "call"})
      .Method("AnimationPlay", &T::AnimationPlay, {"t", "name"})
      .Extends<Transform>({"Get", "GetTextComponent", "GetImageComponent", "GetButtonComponent", "GetScrollRectComponent", "GetToggleComponent", "GetSliderComponent", "GetRectTransformComponent", "GetParticleComponent", "GetCanvasGroupComponent", "GetAnimatorComponent", "GetInputFieldComponent", "GetAnimationComponent", "GetVideoComponent", "AddChild", "SetVisible", "SetParentVisible", "ClearChildren", "SetPosition",
                           "SetPositionX", "SetPositionY", "SetPositionZ", "GetPositionX", "GetPositionY",
                           "GetPositionZ", "SetScale", "SetScaleX", "SetScaleY", "SetScaleZ", "GetScaleX", "GetScaleY",
                           "GetScaleZ", "SetRotation", "GetRotationX", "GetRotationY", "GetRotationZ", "SetSize",
                           "SetSizeX", "SetSizeY", "GetSizeDeltaX", "GetSizeDeltaY", "LerpToTargetPos", "ImageSize",
                           "LoadSprite", "SetText", "SetTextColor", "AddButtonListener", "AnimationPlay"});
}
