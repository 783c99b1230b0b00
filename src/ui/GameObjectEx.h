#pragma once
// GameObjectEx: short, null-tolerant operations on scene objects, offered to
// scripts as methods of the objects (go:SetVisible(false)).
//
// A missing or destroyed object makes an operation do nothing, or return 0
// or null; the few that need their target (SetParent) log one error line
// instead. Sizes are the object's UI rectangle's size delta; `local` picks
// the parent-relative position or rotation; rotations are Euler degrees.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Vector3.h"
#include "engine/scene/GameObject.h"

namespace engine {
class Animation;
class Animator;
class Button;
class CanvasGroup;
class Component;
class GameObjectTemplate;
class Image;
class InputField;
class ParticleSystem;
class RawImage;
class RectTransform;
class ScrollRect;
class Slider;
class Text;
class Toggle;
class TypeInfo;
class Transform;
class VideoPlayer;
}  // namespace engine

class GameObjectEx {
 public:
  // Calls `action` after `delay` seconds of scaled game time, on the object's
  // DelayInvokeBehaviour (added when missing), so the call dies with the
  // object. Does nothing for a missing or destroyed object.
  static void DelayInvoke(engine::GameObject* gameObject, float delay, std::function<void()> action);

  // Lookup: the child by name or "a/b" path, and its components.
  static engine::Transform* Get(engine::GameObject* go, const std::string& name);
  template <typename T>
  static T* GetComponent(engine::GameObject* go, const std::string& name) {
    engine::Transform* child = Get(go, name);
    return child ? child->gameObject()->GetComponent<T>() : nullptr;
  }
  static engine::Text* GetTextComponent(engine::GameObject* go, const std::string& name);
  static engine::RawImage* GetRawImageComponent(engine::GameObject* go, const std::string& name);
  static engine::Image* GetImageComponent(engine::GameObject* go, const std::string& name);
  static engine::Button* GetButtonComponent(engine::GameObject* go, const std::string& name);
  static engine::ScrollRect* GetScrollRectComponent(engine::GameObject* go, const std::string& name);
  static engine::Toggle* GetToggleComponent(engine::GameObject* go, const std::string& name);
  static engine::Slider* GetSliderComponent(engine::GameObject* go, const std::string& name);
  static engine::RectTransform* GetRectTransformComponent(engine::GameObject* go, const std::string& name);
  static engine::ParticleSystem* GetParticleComponent(engine::GameObject* go, const std::string& name);
  static engine::CanvasGroup* GetCanvasGroupComponent(engine::GameObject* go, const std::string& name);
  static engine::Animator* GetAnimatorComponent(engine::GameObject* go, const std::string& name);
  static engine::InputField* GetInputFieldComponent(engine::GameObject* go, const std::string& name);
  static engine::Animation* GetAnimationComponent(engine::GameObject* go, const std::string& name);
  static engine::VideoPlayer* GetVideoComponent(engine::GameObject* go, const std::string& name);
  // A copy of `child` (a scene object kept as a template) under the object.
  static engine::GameObject* AddChild(engine::GameObject* go, engine::GameObject* child);
  // A new object from a template asset under the object.
  static engine::GameObject* AddChild(engine::GameObject* go, engine::GameObjectTemplate* child);

  // Visibility and hierarchy.
  static void SetVisible(engine::GameObject* go, bool visible);
  static void SetParentVisible(engine::GameObject* go, bool visible);
  static void SetMonoGameobjectActive(engine::Component* mono, bool v);
  static void ClearChildren(engine::GameObject* go);
  static void Release(engine::GameObject* go);
  static void SetParent(engine::GameObject* go, engine::GameObject* parent);
  static void SetParent(engine::GameObject* go, engine::Transform* parent);

  // Transform.
  static void SetPosition(engine::GameObject* go, float x, float y, float z, bool local);
  static void SetPositionX(engine::GameObject* go, float x, bool local);
  static void SetPositionY(engine::GameObject* go, float y, bool local);
  static float GetPositionX(engine::GameObject* go, bool local);
  static float GetPositionY(engine::GameObject* go, bool local);
  static float GetPositionZ(engine::GameObject* go, bool local);
  static void SetScale(engine::GameObject* go, float x, float y, float z);
  static void SetRotation(engine::GameObject* go, float x, float y, float z, bool local);
  static float GetRotationX(engine::GameObject* go, bool local);
  static float GetRotationY(engine::GameObject* go, bool local);
  static float GetRotationZ(engine::GameObject* go, bool local);
  static void SetSize(engine::GameObject* go, float width, float height);
  static void SetSizeX(engine::GameObject* go, float x);
  static void SetSizeY(engine::GameObject* go, float y);
  static float GetSizeDeltaX(engine::GameObject* go);
  static float GetSizeDeltaY(engine::GameObject* go);
  // Moves the world position a fraction `speed` (clamped to 0..1) of the way
  // to `targetPos`.
  static void LerpToTargetPos(engine::GameObject* go, engine::Vector3 targetPos, float speed);

  // Image, text, button, animation of the object (or of a named child).
  static void ImageSize(engine::GameObject* go);
  static void LoadSprite(engine::GameObject* go, const std::string& resPath);
  static void SetText(engine::GameObject* go, const std::string& str);
  static void SetText(engine::GameObject* go, const std::string& name, const std::string& str);
  static void SetTextColor(engine::GameObject* go, float r, float g, float b, float a);
  static void SetTextColor(engine::GameObject* go, const std::string& name, float r, float g, float b, float a);
  static void AddButtonListener(engine::GameObject* go, std::function<void()> call);
  static void AddButtonListener(engine::GameObject* go, const std::string& name, std::function<void()> call);
  static void AnimationPlay(engine::GameObject* go, const std::string& name);

  // The live object behind a pointer that may be null or destroyed.
  static engine::GameObject* Alive(engine::GameObject* go) { return go && !go->IsDestroyed() ? go : nullptr; }
};
