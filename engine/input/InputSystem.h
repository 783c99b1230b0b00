#pragma once
// InputSystem: a world's input from the window: SDL events in, pointer
// events for the event system, a key-state service and the application's
// quit, focus and pause events out. The window back end hands it every
// event it polls (Feed); tests feed synthetic events the same way.
//
// Timing: Feed only queues (from any thread). At step 3 of the next frame
// (before posted work, see Behaviour.h) the queued events are applied in the
// order given: the key state of the frame is rebuilt, pointer events go to
// EventSystem::current() with the topmost object under the pointer as the
// target (EventSystem::RaycastTopmost), and the application's events run.
// So "down this frame" means: went down among the events applied in this
// frame's step 3; a key pressed and released within one frame reads down
// and up in that frame and not held.
//
// Coordinates: SDL window pixels have y growing downwards; the engine's
// screen points are pixels from the bottom-left corner (see Camera). One
// conversion, WindowToScreen, turns window pixel (x, y) into
// (x, Screen.height - 1 - y); touch positions (0..1 of the window) are
// scaled to window pixels first.
//
// Pointers: the mouse's left, right and middle buttons are the pointers -1,
// -2 and -3 (moves go to the left one, and to the others while they are
// held); each finger is the lowest free pointer id from 0 while it touches.
// Mouse events SDL makes up from touches, and touches it makes up from the
// mouse, move the mouse state but send no second pointer.
//
// Keys: KeyCode values, held / down this frame / up this frame; mouse
// buttons are keys too (Mouse0 left, Mouse1 right, Mouse2 middle). Key
// repeats are not presses.
// Axes: "Horizontal" is -1 for LeftArrow or A, +1 for RightArrow or D, 0 for
// both or neither; "Vertical" likewise with DownArrow or S and UpArrow or W.
// GetAxisRaw gives that value; GetAxis follows it at 3 units per second of
// real time, dropping to 0 first when the raw value turns to the other side.
// Buttons: "Jump" Space; "Fire1" LeftControl or Mouse0; "Fire2" LeftAlt or
// Mouse1; "Fire3" LeftShift or Mouse2; "Submit" Return or KeypadEnter;
// "Cancel" Escape; "Horizontal" / "Vertical" any key of that axis. An
// unknown axis or button reads 0 / false, with one error line per name.
//
// Application: SDL_QUIT and a window's close button quit the application
// (Application::Quit(0)). Focus gained / lost becomes OnApplicationFocus
// (losing focus also releases every held key and button); minimising or
// hiding the window, or the app going to the background, becomes
// OnApplicationPause(true), and restoring or showing it (or the foreground)
// OnApplicationPause(false). Each hook runs only when the state changes.
#include <memory>
#include <string_view>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/input/KeyCode.h"

union SDL_Event;

namespace engine {

class World;

class InputSystem {
 public:
  static constexpr int kMouseLeftPointer = -1;
  static constexpr int kMouseRightPointer = -2;
  static constexpr int kMouseMiddlePointer = -3;

  explicit InputSystem(World& world);
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Queues one event for the next frame. Safe from any thread.
  void Feed(const SDL_Event& event);
  // Step 3 of the world's frame: applies the queued events.
  void ProcessFrame();

  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool anyKey() const;
  bool anyKeyDown() const;
  // 0 left, 1 right, 2 middle (up to 6).
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  float GetAxisRaw(std::string_view axis) const;
  float GetAxis(std::string_view axis) const;
  bool GetButton(std::string_view button) const;
  bool GetButtonDown(std::string_view button) const;
  bool GetButtonUp(std::string_view button) const;
  // For physics steps, which do not run in every frame (and may run several
  // times in one): true in the first physics step after a key of the button
  // went down, even when that press was a frame or more ago; every reader in
  // that step sees it, later steps do not. Outside a physics step the same
  // as GetButtonDown.
  bool GetButtonDownInStep(std::string_view button) const;
  // The mouse in screen points (z is 0); (0, 0, 0) before it first moved.
  Vector3 mousePosition() const;
  // Fingers touching now.
  int touchCount() const;

  // The application's state as the window last reported it.
  bool focused() const;
  bool paused() const;

  // Window pixel (y down) to screen point (y up) on a screen `screenHeight` pixels high.
  static Vector2 WindowToScreen(float x, float y, int screenHeight);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
