/*
 * Answers static input queries by forwarding them to the InputSystem of the current world, and
 * describes them to scripts. Each query hands a fallback value and a small lambda to
 * AskCurrentInput, which looks the world up anew on every call. No state is kept here, so an
 * answer follows a change of current world at once; the readings themselves change when
 * InputSystem::ProcessFrame runs.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// R is deduced from the fallback alone, so the type of `none` fixes the result type: 0.0f makes a
// float query. `fn` is called before this returns and is not stored, which is why the queries by
// name may capture their string by reference.
template <typename R, typename Fn>
R AskCurrentInput(R none, Fn&& fn) {
  World* w = World::Current();
  return w ? fn(w->input()) : none;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
  return AskCurrentInput(false, [key](InputSystem& in) { return in.GetKey(key); });
}
bool Input::GetKeyDown(KeyCode key) {
  return AskCurrentInput(false, [key](InputSystem& in) { return in.GetKeyDown(key); });
}
bool Input::GetKeyUp(KeyCode key) {
  return AskCurrentInput(false, [key](InputSystem& in) { return in.GetKeyUp(key); });
}
// Mouse buttons count as well, since they share the key bits.
bool Input::anyKey() {
  return AskCurrentInput(false, [](InputSystem& in) { return in.anyKey(); });
}
bool Input::anyKeyDown() {
  return AskCurrentInput(false, [](InputSystem& in) { return in.anyKeyDown(); });
}
// Numbers outside 0 to 6 read false: InputSystem turns them into KeyCode::None.
bool Input::GetMouseButton(int button) {
  return AskCurrentInput(false, [button](InputSystem& in) { return in.GetMouseButton(button); });
}
bool Input::GetMouseButtonDown(int button) {
  return AskCurrentInput(false, [button](InputSystem& in) { return in.GetMouseButtonDown(button); });
}
bool Input::GetMouseButtonUp(int button) {
  return AskCurrentInput(false, [button](InputSystem& in) { return in.GetMouseButtonUp(button); });
}
float Input::GetAxis(const std::string& axisName) {
  return AskCurrentInput(0.0f, [&](InputSystem& in) { return in.GetAxis(axisName); });
}
float Input::GetAxisRaw(const std::string& axisName) {
  return AskCurrentInput(0.0f, [&](InputSystem& in) { return in.GetAxisRaw(axisName); });
}
bool Input::GetButton(const std::string& buttonName) {
  return AskCurrentInput(false, [&](InputSystem& in) { return in.GetButton(buttonName); });
}
// Reads the frame's own press, also when called from a physics step. A press made in an earlier
// frame that ran no step is not seen here; InputSystem::GetButtonDownInStep is the query that
// carries it over.
bool Input::GetButtonDown(const std::string& buttonName) {
  return AskCurrentInput(false, [&](InputSystem& in) { return in.GetButtonDown(buttonName); });
}
bool Input::GetButtonUp(const std::string& buttonName) {
  return AskCurrentInput(false, [&](InputSystem& in) { return in.GetButtonUp(buttonName); });
}
Vector3 Input::mousePosition() {
  return AskCurrentInput(Vector3(), [](InputSystem& in) { return in.mousePosition(); });
}
std::string Input::inputString() {
  return AskCurrentInput(std::string(), [](InputSystem& in) { return in.inputString(); });
}

Vector2 Input::mouseScrollDelta() {
  return AskCurrentInput(Vector2{}, [](InputSystem& in) { return in.mouseScrollDelta(); });
}

int Input::touchCount() {
  return AskCurrentInput(0, [](InputSystem& in) { return in.touchCount(); });
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Input>("engine", "Input")
      .Static()
      .Method("GetKey", &Input::GetKey, {"key"})
      .Method("GetKeyDown", &Input::GetKeyDown, {"key"})
      .Method("GetKeyUp", &Input::GetKeyUp, {"key"})
      .Method("GetMouseButton", &Input::GetMouseButton, {"button"})
      .Method("GetMouseButtonDown", &Input::GetMouseButtonDown, {"button"})
      .Method("GetMouseButtonUp", &Input::GetMouseButtonUp, {"button"})
      .Method("GetAxis", &Input::GetAxis, {"axisName"})
      .Method("GetAxisRaw", &Input::GetAxisRaw, {"axisName"})
      .Method("GetButton", &Input::GetButton, {"buttonName"})
      .Method("GetButtonDown", &Input::GetButtonDown, {"buttonName"})
      .Method("GetButtonUp", &Input::GetButtonUp, {"buttonName"})
      .StaticProperty("anyKey", &Input::anyKey)
      .StaticProperty("anyKeyDown", &Input::anyKeyDown)
      .StaticProperty("mousePosition", &Input::mousePosition)
      .StaticProperty("touchCount", &Input::touchCount)
      .StaticProperty("inputString", &Input::inputString)
      .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta);
}
