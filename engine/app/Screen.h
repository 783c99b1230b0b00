#pragma once
// Screen facts (`engine.Screen` for scripts): the size of the window or
// device screen in pixels, set by the host. They belong to the current world;
// a fresh world starts at 1280 x 720.
namespace engine {

class World;

struct ScreenState {
  int width = 1280;
  int height = 720;
};

class Screen {
 public:
  static int width();
  static int height();
  // Sizes below one pixel are taken as one, so projections never divide by zero.
  static void SetResolution(int width, int height);

  // How long the screen may stay idle before dimming (SleepTimeout values);
  // one setting shared with Application::sleepTimeout.
  static int sleepTimeout();
  static void SetSleepTimeout(int v);

  // The state of the current world (a detached default without one).
  static ScreenState& State();
  // The state of `world` (the current one when null).
  static ScreenState& StateOf(World* world);
};

}  // namespace engine
