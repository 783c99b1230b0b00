/*
 * Declares a stateless set of static helpers that take a transform where GameObjectEx takes a game
 * object. The private GoOf is the common gate: it reduces a null transform, a destroyed one and
 * one without a live object to the same null. The two templates are defined here because callers
 * instantiate them with their own component types, while the plain functions live in the source
 * file, where they are also registered for scripts.
 */
#pragma once
// TransformEx: the scene-object helpers of GameObjectEx on a transform
// (t:SetVisible(false)), plus single-axis position and scale operations.
// Same rules: a missing or destroyed transform does nothing or returns 0.
#include <functional>
#include <string>

#include "engine/core/Vector3.h"
#include "engine/scene/GameObject.h"
#include "src/ui/GameObjectEx.h"

// Has only static members, so there is nothing to construct and nothing to keep in step between
// calls.
class TransformEx {
 public:
  static engine::Transform* Get(engine::Transform* t, const std::string& name);
  // For C++ callers with any component type; scripts use the typed getters below instead.
  template <typename T>
  static T* GetComponent(engine::Transform* t, const std::string& name) {
    return GameObjectEx::GetComponent<T>(GoOf(t), name);
  }
  static engine::Text* GetTextComponent(engine::Transform* t, const std::string& name);
  static engine::Image* GetImageComponent(engine::Transform* t, const std::string& name);
  static engine::Button* GetButtonComponent(engine::Transform* t, const std::string& name);
  static engine::ScrollRect* GetScrollRectComponent(engine::Transform* t, const std::string& name);
  static engine::Toggle* GetToggleComponent(engine::Transform* t, const std::string& name);
  static engine::Slider* GetSliderComponent(engine::Transform* t, const std::string& name);
  static engine::RectTransform* GetRectTransformComponent(engine::Transform* t, const std::string& name);
  static engine::ParticleSystem* GetParticleComponent(engine::Transform* t, const std::string& name);
  static engine::CanvasGroup* GetCanvasGroupComponent(engine::Transform* t, const std::string& name);
  static engine::Animator* GetAnimatorComponent(engine::Transform* t, const std::string& name);
  static engine::InputField* GetInputFieldComponent(engine::Transform* t, const std::string& name);
  static engine::Animation* GetAnimationComponent(engine::Transform* t, const std::string& name);
  static engine::VideoPlayer* GetVideoComponent(engine::Transform* t, const std::string& name);
  // The object's component of type T, added if it has none.
  template <typename T>
  static T* GetOrAdd(engine::GameObject* go) {
    // The liveness test comes first because both calls below dereference go.
    if (!GameObjectEx::Alive(go)) return nullptr;
    // An existing component wins, so calling this twice gives the same component and not a second
    // one.
    if (T* c = go->GetComponent<T>()) return c;
    // Reached only when the search above found nothing.
    return go->AddComponent<T>();
  }
  // The same by class description (scripts); null for a class that isn't a component.
  static engine::Component* GetOrAdd(engine::GameObject* go, const engine::TypeInfo* type);
  // Returns what GameObjectEx::AddChild gives back; use that result and don't assume it is the
  // object passed in.
  static engine::GameObject* AddChild(engine::Transform* t, engine::GameObject* child);

  static void SetVisible(engine::Transform* t, bool visible);
  static void SetParentVisible(engine::Transform* t, bool visible);
  static void ClearChildren(engine::Transform* t);

  // The local flag has no default in C++; the default of false exists only in the script
  // description.
  static void SetPosition(engine::Transform* t, float x, float y, float z, bool local);
  static void SetPositionX(engine::Transform* t, float x, bool local);
  static void SetPositionY(engine::Transform* t, float y, bool local);
  // Reads the position before writing it, so x and y keep the values they have at the moment of
  // the call.
  static void SetPositionZ(engine::Transform* t, float z, bool local);
  static float GetPositionX(engine::Transform* t, bool local);
  static float GetPositionY(engine::Transform* t, bool local);
  static float GetPositionZ(engine::Transform* t, bool local);
  static void SetScale(engine::Transform* t, float x, float y, float z);
  // Each single-axis setter rewrites the whole local scale with the other two axes as they are
  // now.
  static void SetScaleX(engine::Transform* t, float x);
  static void SetScaleY(engine::Transform* t, float y);
  static void SetScaleZ(engine::Transform* t, float z);
  // The scale getters take no local flag, as they read the local scale only.
  static float GetScaleX(engine::Transform* t);
  static float GetScaleY(engine::Transform* t);
  static float GetScaleZ(engine::Transform* t);
  static void SetRotation(engine::Transform* t, float x, float y, float z, bool local);
  static float GetRotationX(engine::Transform* t, bool local);
  static float GetRotationY(engine::Transform* t, bool local);
  static float GetRotationZ(engine::Transform* t, bool local);
  static void SetSize(engine::Transform* t, float width, float height);
  static void SetSizeX(engine::Transform* t, float x);
  static void SetSizeY(engine::Transform* t, float y);
  static float GetSizeDeltaX(engine::Transform* t);
  static float GetSizeDeltaY(engine::Transform* t);
  static void LerpToTargetPos(engine::Transform* t, engine::Vector3 targetPos, float speed);

  static void ImageSize(engine::Transform* t);
  static void LoadSprite(engine::Transform* t, const std::string& resPath);
  static void SetText(engine::Transform* t, const std::string& str);
  static void SetText(engine::Transform* t, const std::string& name, const std::string& str);
  static void SetTextColor(engine::Transform* t, float r, float g, float b, float a);
  // The callback is stored and may run much later, so whatever it captures by reference has to
  // outlive the button's listener.
  static void AddButtonListener(engine::Transform* t, std::function<void()> call);
  static void AddButtonListener(engine::Transform* t, const std::string& name, std::function<void()> call);
  static void AnimationPlay(engine::Transform* t, const std::string& name);

 private:
  // Turns a transform into its live game object, or null. The tests run from left to right: t must
  // be non-null before IsDestroyed is called on it, and gameObject() is asked only of a transform
  // that isn't destroyed. The memory behind t must still be held, since a destroyed transform is
  // recognised by calling a method on it.
  static engine::GameObject* GoOf(engine::Transform* t) {
    // The object gets its own test, because a transform that isn't marked destroyed doesn't by
    // itself prove that its object is alive.
    return t && !t->IsDestroyed() ? GameObjectEx::Alive(t->gameObject()) : nullptr;
  }
};
