/*
 * Gives scripts short calls for everyday work on scene objects: finding components by child name,
 * copying and removing objects, moving, sizing and showing them, and setting text, images and
 * buttons. The helpers keep no state of their own; they act on the engine objects passed in, or
 * forward to ImageEx, TextEx and UIButtonEx. An object that fails Alive generally makes a call do
 * nothing or return null or zero, so a script gets no error to catch. A new helper has to be named
 * twice in the reflection block, once as a method and once in the list that attaches it to scene
 * objects.
 */
#include "src/ui/GameObjectEx.h"

#include <algorithm>
#include <utility>

#include "engine/animation/Animator.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectCopy.h"
#include "engine/animation/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/video/VideoPlayer.h"
#include "src/core/DelayInvokeBehaviour.h"
#include "src/ui/ImageEx.h"
#include "src/ui/TextEx.h"
#include "src/ui/UIButtonEx.h"

using engine::GameObject;
using engine::Transform;

// The delay is run by a component on the target object itself. For an object that fails Alive the
// action is dropped and never called, so do not rely on it for cleanup.
void GameObjectEx::DelayInvoke(GameObject* gameObject, float delay, std::function<void()> action) {
  if (!Alive(gameObject)) return;
  auto* host = gameObject->GetComponent<DelayInvokeBehaviour>();
  // Added on the first delayed call and found again by later ones, so an object does not gather
  // one host per call.
  if (!host) host = gameObject->AddComponent<DelayInvokeBehaviour>();
  if (host) host->DelayInvoke(delay, std::move(action));
}

// Gives back whatever Find returns for the name, so callers have to test the result before using
// it.
Transform* GameObjectEx::Get(GameObject* go, const std::string& name) {
  if (!Alive(go)) return nullptr;
  return go->transform()->Find(name);
}

// This and the getters below fix the type of the GetComponent template, so that scripts can reach
// each kind under a plain name. The handling of the object and the child name is shared in that
// template; a change there affects all of them.
engine::Text* GameObjectEx::GetTextComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Text>(go, name);
}
engine::RawImage* GameObjectEx::GetRawImageComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::RawImage>(go, name);
}
engine::Image* GameObjectEx::GetImageComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Image>(go, name);
}
engine::Button* GameObjectEx::GetButtonComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Button>(go, name);
}
engine::ScrollRect* GameObjectEx::GetScrollRectComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::ScrollRect>(go, name);
}
engine::Toggle* GameObjectEx::GetToggleComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Toggle>(go, name);
}
engine::Slider* GameObjectEx::GetSliderComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Slider>(go, name);
}
// Looks the component up on the named child, unlike ExRect further down, which takes it from the
// object itself.
engine::RectTransform* GameObjectEx::GetRectTransformComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::RectTransform>(go, name);
}
engine::ParticleSystem* GameObjectEx::GetParticleComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::ParticleSystem>(go, name);
}
engine::CanvasGroup* GameObjectEx::GetCanvasGroupComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::CanvasGroup>(go, name);
}
engine::Animator* GameObjectEx::GetAnimatorComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Animator>(go, name);
}
engine::InputField* GameObjectEx::GetInputFieldComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::InputField>(go, name);
}
engine::Animation* GameObjectEx::GetAnimationComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::Animation>(go, name);
}
engine::VideoPlayer* GameObjectEx::GetVideoComponent(GameObject* go, const std::string& name) {
  return GetComponent<engine::VideoPlayer>(go, name);
}

// The child passed in serves as the model and is not itself moved under go; the new object is what
// comes back. The result is a bare pointer taken from the returned handle, so it carries no
// ownership, and null means one of the two objects failed Alive.
GameObject* GameObjectEx::AddChild(GameObject* go, GameObject* child) {
  if (!Alive(go) || !Alive(child)) return nullptr;
  return engine::ObjectCopy::Instantiate(child, go->transform()).get();
}

// Same result as the overload above, but made from a template asset. The template is not a scene
// object, so its null and destroyed states are tested directly here.
GameObject* GameObjectEx::AddChild(GameObject* go, engine::GameObjectTemplate* child) {
  if (!Alive(go) || !child || child->IsDestroyed()) return nullptr;
  return child->Instantiate(go->transform()).get();
}

// Compares the object's own flag, not whether it can be seen: an object already switched on under
// a parent that is off is left as it is. SetActive is called only when the flag would change.
void GameObjectEx::SetVisible(GameObject* go, bool visible) {
  if (Alive(go) && go->activeSelf() != visible) go->SetActive(visible);
}

// Switches the parent object, so siblings of go appear and disappear with it. An object without a
// parent is left alone; go's own flag is not touched.
void GameObjectEx::SetParentVisible(GameObject* go, bool visible) {
  if (!Alive(go) || !go->transform()->parent()) return;
  SetVisible(go->transform()->parent()->gameObject(), visible);
}

// Acts on the whole object that carries the component, not on the component alone. Unlike
// SetVisible it calls SetActive even when the flag already has that value.
void GameObjectEx::SetMonoGameobjectActive(engine::Component* mono, bool v) {
  if (mono && !mono->IsDestroyed() && mono->gameObject()) mono->gameObject()->SetActive(v);
}

// The object itself stays; its direct children are handed to Destroy one by one.
void GameObjectEx::ClearChildren(GameObject* go) {
  if (!Alive(go)) return;
  // A copy: destroying edits the child list (a walk by index would skip every other child).
  std::vector<engine::Ref<Transform>> children = go->transform()->children();
  for (const engine::Ref<Transform>& child : children)
    if (child && child->gameObject()) engine::Object::Destroy(child->gameObject());
}

// Goes through the same Destroy call as ClearChildren, but for the object itself. Calling it for
// an object that fails Alive does nothing.
void GameObjectEx::Release(GameObject* go) {
  if (Alive(go)) engine::Object::Destroy(go);
}

// A parent that fails Alive is passed on as null, which asks for no parent instead of leaving go
// where it was. Both branches have the type Transform*, so this reaches the overload below and
// does not call itself.
void GameObjectEx::SetParent(GameObject* go, GameObject* parent) {
  SetParent(go, Alive(parent) ? parent->transform() : nullptr);
}

void GameObjectEx::SetParent(GameObject* go, Transform* parent) {
  // Logged, unlike the silent returns of the other helpers here, so a failed move in the hierarchy
  // leaves a trace.
  if (!Alive(go)) {
    engine::Debug::LogError("GameObjectEx.SetParent: the object is missing");
    return;
  }
  go->transform()->SetParent(parent, true);
}

// The local flag picks the space for all three numbers: relative to the parent when true, world
// space when false. Scripts that leave it out get world space.
void GameObjectEx::SetPosition(GameObject* go, float x, float y, float z, bool local) {
  if (!Alive(go)) return;
  if (local)
    go->transform()->set_localPosition({x, y, z});
  else
    go->transform()->set_position({x, y, z});
}

// The other two axes must be read in the same space they are written back in; mixing the two would
// shift the object under a moved parent. For a child at local (5, 2, 0), setting x to 7 with local
// true gives local (7, 2, 0), wherever the parent stands.
void GameObjectEx::SetPositionX(GameObject* go, float x, bool local) {
  if (!Alive(go)) return;
  Transform* t = go->transform();
  engine::Vector3 p = local ? t->localPosition() : t->position();
  SetPosition(go, x, p.y, p.z, local);
}

// Keeps x and z the way SetPositionX keeps y and z, again reading and writing in one space.
void GameObjectEx::SetPositionY(GameObject* go, float y, bool local) {
  if (!Alive(go)) return;
  Transform* t = go->transform();
  engine::Vector3 p = local ? t->localPosition() : t->position();
  SetPosition(go, p.x, y, p.z, local);
}

namespace {
// Does no check of its own and uses go at once, so callers test Alive first, as the position
// getters below do. The same goes for ExAngles.
engine::Vector3 ExPosition(GameObject* go, bool local) {
  return local ? go->transform()->localPosition() : go->transform()->position();
}
engine::Vector3 ExAngles(GameObject* go, bool local) {
  return local ? go->transform()->localEulerAngles() : go->transform()->eulerAngles();
}
// Carries its own Alive check, so the size helpers need only test the result. Null also covers an
// object that has no RectTransform, which turns the setters into no-ops and makes the getters
// return 0.
engine::RectTransform* ExRect(GameObject* go) {
  return GameObjectEx::Alive(go) ? go->GetComponent<engine::RectTransform>() : nullptr;
}
}  // namespace

// Zero is also a valid coordinate, so a caller cannot tell a missing object from one at the origin
// by this value.
float GameObjectEx::GetPositionX(GameObject* go, bool local) { return Alive(go) ? ExPosition(go, local).x : 0; }
float GameObjectEx::GetPositionY(GameObject* go, bool local) { return Alive(go) ? ExPosition(go, local).y : 0; }
float GameObjectEx::GetPositionZ(GameObject* go, bool local) { return Alive(go) ? ExPosition(go, local).z : 0; }

// Writes only when at least one axis differs, which spares the transform a needless change when a
// script sets the same scale again and again. The comparison is exact, so even a tiny difference
// causes a write of all three axes.
void GameObjectEx::SetScale(GameObject* go, float x, float y, float z) {
  if (!Alive(go)) return;
  const engine::Vector3 s = go->transform()->localScale();
  if (s.x != x || s.y != y || s.z != z) go->transform()->set_localScale({x, y, z});
}

// Replaces all three angles at once. To turn one axis only, read the other two with the getters
// below, using the same local flag, and pass them back in.
void GameObjectEx::SetRotation(GameObject* go, float x, float y, float z, bool local) {
  if (!Alive(go)) return;
  if (local)
    go->transform()->set_localEulerAngles({x, y, z});
  else
    go->transform()->set_eulerAngles({x, y, z});
}

float GameObjectEx::GetRotationX(GameObject* go, bool local) { return Alive(go) ? ExAngles(go, local).x : 0; }
float GameObjectEx::GetRotationY(GameObject* go, bool local) { return Alive(go) ? ExAngles(go, local).y : 0; }
float GameObjectEx::GetRotationZ(GameObject* go, bool local) { return Alive(go) ? ExAngles(go, local).z : 0; }

// Sets both parts of sizeDelta together. The one-axis versions below read the other part back
// first, so setting x to 80 on (50, 30) gives (80, 30).
void GameObjectEx::SetSize(GameObject* go, float width, float height) {
  if (auto* r = ExRect(go)) r->set_sizeDelta({width, height});
}
void GameObjectEx::SetSizeX(GameObject* go, float x) {
  if (auto* r = ExRect(go)) r->set_sizeDelta({x, r->sizeDelta().y});
}
void GameObjectEx::SetSizeY(GameObject* go, float y) {
  if (auto* r = ExRect(go)) r->set_sizeDelta({r->sizeDelta().x, y});
}
// Returns the stored sizeDelta part, the same value SetSizeX writes, so the two can be used
// together to adjust a width.
float GameObjectEx::GetSizeDeltaX(GameObject* go) {
  auto* r = ExRect(go);
  return r ? r->sizeDelta().x : 0;
}
float GameObjectEx::GetSizeDeltaY(GameObject* go) {
  auto* r = ExRect(go);
  return r ? r->sizeDelta().y : 0;
}

// Takes one step towards the target in world space; it starts no movement that goes on by itself.
// The speed is the share of the remaining distance, limited to 0 to 1, not units per second: from
// 0 towards 10 at 0.25, the first call gives 2.5 and the second 4.375. At 1 it lands on the target
// at once, and since no time enters the sum, the pace depends on how often it is called.
void GameObjectEx::LerpToTargetPos(GameObject* go, engine::Vector3 targetPos, float speed) {
  if (!Alive(go)) return;
  const float t = std::clamp(speed, 0.0f, 1.0f);
  const engine::Vector3 p = go->transform()->position();
  go->transform()->set_position(p + (targetPos - p) * t);
}

// The Image is taken from the object itself and handed on as found, so an object without one
// passes null to ImageEx.
void GameObjectEx::ImageSize(GameObject* go) {
  if (Alive(go)) ImageEx::ResetSize(go->GetComponent<engine::Image>());
}

// The path goes to ImageEx unchanged; finding and assigning the sprite is left to it.
void GameObjectEx::LoadSprite(GameObject* go, const std::string& resPath) {
  if (Alive(go)) ImageEx::LoadSprite(go->GetComponent<engine::Image>(), resPath);
}

// Works on the Text component of the object itself. The overload with a name works on a child
// instead and makes no Alive check here, leaving that to the lookup.
void GameObjectEx::SetText(GameObject* go, const std::string& str) {
  if (Alive(go)) TextEx::SetText(go->GetComponent<engine::Text>(), str);
}
void GameObjectEx::SetText(GameObject* go, const std::string& name, const std::string& str) {
  TextEx::SetText(GetTextComponent(go, name), str);
}
// The four numbers are passed through as given, with no range check here.
void GameObjectEx::SetTextColor(GameObject* go, float r, float g, float b, float a) {
  if (Alive(go)) TextEx::SetTextColor(go->GetComponent<engine::Text>(), r, g, b, a);
}
void GameObjectEx::SetTextColor(GameObject* go, const std::string& name, float r, float g, float b, float a) {
  TextEx::SetTextColor(GetTextComponent(go, name), r, g, b, a);
}

// The callback is taken by value and moved on, so it is not copied a second time on its way to
// UIButtonEx. The button has to sit on this object; use the overload with a name for one on a
// child.
void GameObjectEx::AddButtonListener(GameObject* go, std::function<void()> call) {
  if (Alive(go)) UIButtonEx::AddButtonListener(go->GetComponent<engine::Button>(), std::move(call));
}
void GameObjectEx::AddButtonListener(GameObject* go, const std::string& name, std::function<void()> call) {
  UIButtonEx::AddButtonListener(GetButtonComponent(go, name), std::move(call));
}

// An empty name does nothing; it does not fall back to a default clip. An object without an
// Animation component is passed over in the same way.
void GameObjectEx::AnimationPlay(GameObject* go, const std::string& name) {
  if (!Alive(go) || name.empty()) return;
  auto* animation = go->GetComponent<engine::Animation>();
  if (!animation) return;
  // Switched on before Play, so the clip is not started on a disabled component. It is not
  // switched off again here when the clip ends.
  animation->set_enabled(true);
  animation->Play(name);
}

// Script description; scripts call these as methods of scene objects.
TOLVA_REFLECT {
  using namespace engine;
  using G = GameObjectEx;
  ClassBuilder<GameObjectEx>("", "GameObjectEx")
      .Static()
      .Method("DelayInvoke", &G::DelayInvoke, {"gameObject", "delay", "action"})
      .Method("Get", &G::Get, {"go", "name"})
      .Method("GetTextComponent", &G::GetTextComponent, {"go", "name"})
      .Method("GetRawImageComponent", &G::GetRawImageComponent, {"go", "name"})
      .Method("GetImageComponent", &G::GetImageComponent, {"go", "name"})
      .Method("GetButtonComponent", &G::GetButtonComponent, {"go", "name"})
      .Method("GetScrollRectComponent", &G::GetScrollRectComponent, {"go", "name"})
      .Method("GetToggleComponent", &G::GetToggleComponent, {"go", "name"})
      .Method("GetSliderComponent", &G::GetSliderComponent, {"go", "name"})
      .Method("GetRectTransformComponent", &G::GetRectTransformComponent, {"go", "name"})
      .Method("GetParticleComponent", &G::GetParticleComponent, {"go", "name"})
      .Method("GetCanvasGroupComponent", &G::GetCanvasGroupComponent, {"go", "name"})
      .Method("GetAnimatorComponent", &G::GetAnimatorComponent, {"go", "name"})
      .Method("GetInputFieldComponent", &G::GetInputFieldComponent, {"go", "name"})
      .Method("GetAnimationComponent", &G::GetAnimationComponent, {"go", "name"})
      .Method("GetVideoComponent", &G::GetVideoComponent, {"go", "name"})
      .Method("AddChild", Overload<GameObject*, GameObject*>(&G::AddChild), {"go", "child"})
      .Method("AddChild", Overload<GameObject*, GameObjectTemplate*>(&G::AddChild), {"go", "child"})
      .Method("SetVisible", &G::SetVisible, {"go", "visible"})
      .Method("SetParentVisible", &G::SetParentVisible, {"go", "visible"})
      .Method("SetMonoGameobjectActive", &G::SetMonoGameobjectActive, {"mono", "v"})
      .Method("ClearChildren", &G::ClearChildren, {"go"})
      .Method("Release", &G::Release, {"go"})
      .Method("SetParent", Overload<GameObject*, GameObject*>(&G::SetParent), {"go", "parent"})
      .Method("SetParent", Overload<GameObject*, Transform*>(&G::SetParent), {"go", "parent"})
      .Method("SetPosition", &G::SetPosition, {"go", "x", "y", "z", Arg("local", false)})
      .Method("SetPositionX", &G::SetPositionX, {"go", "x", Arg("local", false)})
      .Method("SetPositionY", &G::SetPositionY, {"go", "y", Arg("local", false)})
      .Method("GetPositionX", &G::GetPositionX, {"go", Arg("local", false)})
      .Method("GetPositionY", &G::GetPositionY, {"go", Arg("local", false)})
      .Method("GetPositionZ", &G::GetPositionZ, {"go", Arg("local", false)})
      .Method("SetScale", &G::SetScale, {"go", "x", "y", "z"})
      .Method("SetRotation", &G::SetRotation, {"go", "x", "y", "z", Arg("local", false)})
      .Method("GetRotationX", &G::GetRotationX, {"go", Arg("local", false)})
      .Method("GetRotationY", &G::GetRotationY, {"go", Arg("local", false)})
      .Method("GetRotationZ", &G::GetRotationZ, {"go", Arg("local", false)})
      .Method("SetSize", &G::SetSize, {"go", "width", "height"})
      .Method("SetSizeX", &G::SetSizeX, {"go", "x"})
      .Method("SetSizeY", &G::SetSizeY, {"go", "y"})
      .Method("GetSizeDeltaX", &G::GetSizeDeltaX, {"go"})
      .Method("GetSizeDeltaY", &G::GetSizeDeltaY, {"go"})
      .Method("LerpToTargetPos", &G::LerpToTargetPos, {"go", "targetPos", "speed"})
      .Method("ImageSize", &G::ImageSize, {"go"})
      .Method("LoadSprite", &G::LoadSprite, {"go", "resPath"})
      .Method("SetText", Overload<GameObject*, const std::string&>(&G::SetText), {"go", "str"})
      .Method("SetText", Overload<GameObject*, const std::string&, const std::string&>(&G::SetText),
              {"go", "name", "str"})
      .Method("SetTextColor", Overload<GameObject*, float, float, float, float>(&G::SetTextColor),
              {"go", "r", "g", "b", "a"})
      .Method("SetTextColor", Overload<GameObject*, const std::string&, float, float, float, float>(&G::SetTextColor),
              {"go", "name", "r", "g", "b", "a"})
      .Method("AddButtonListener", Overload<GameObject*, std::function<void()>>(&G::AddButtonListener), {"go", "call"})
      .Method("AddButtonListener",
              Overload<GameObject*, const std::string&, std::function<void()>>(&G::AddButtonListener),
              {"go", "name", "call"})
      .Method("AnimationPlay", &G::AnimationPlay, {"go", "name"})
      .Extends<GameObject>({"DelayInvoke", "Get", "GetTextComponent", "GetRawImageComponent", "GetImageComponent",
                            "GetButtonComponent", "GetScrollRectComponent", "GetToggleComponent", "GetSliderComponent",
                            "GetRectTransformComponent", "GetParticleComponent", "GetCanvasGroupComponent",
                            "GetAnimatorComponent", "GetInputFieldComponent", "GetAnimationComponent",
                            "GetVideoComponent", "AddChild", "SetVisible", "SetParentVisible", "ClearChildren", "Release",
                            "SetParent", "SetPosition", "SetPositionX", "SetPositionY", "GetPositionX", "GetPositionY",
                            "GetPositionZ", "SetScale", "SetRotation", "GetRotationX", "GetRotationY", "GetRotationZ",
                            "SetSize", "SetSizeX", "SetSizeY", "GetSizeDeltaX", "GetSizeDeltaY", "LerpToTargetPos",
                            "ImageSize", "LoadSprite", "SetText", "SetTextColor", "AddButtonListener", "AnimationPlay"})
      .Extends<Component>({"SetMonoGameobjectActive"});
}
