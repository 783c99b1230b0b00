#pragma once
// Input: the key-state service of the current world for scripts and
// components (`engine.Input`): keys, mouse buttons, the axes and buttons by
// name, and the mouse position in screen points. See InputSystem for what
// each name means and when the state changes (step 3 of each frame). With no
// world everything reads released and 0.
#include <string>

#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/input/KeyCode.h"

namespace engine {

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static float GetAxis(const std::string& axisName);
  static float GetAxisRaw(const std::string& axisName);
  static bool GetButton(const std::string& buttonName);
  static bool GetButtonDown(const std::string& buttonName);
  static bool GetButtonUp(const std::string& buttonName);
  static Vector3 mousePosition();
  static int touchCount();
  static std::string inputString();
  static Vector2 mouseScrollDelta();
};

}  // namespace engine
