#pragma once
// GestureService: settings of the touch-gesture service for the current world
// (a fresh world starts with the defaults).
//  - uiCompatibility: when on, gestures are not recognised over touches that
//    the UI handles (default off).
namespace engine {

class GestureService {
 public:
  static bool uiCompatibility();
  static void SetUICompatibility(bool on);

  struct State {
    bool uiCompatibility = false;
  };
  // The state of the current world (a detached default without one).
  static State& Current();
};

}  // namespace engine
