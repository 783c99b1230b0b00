#include "engine/input/PlayerInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace engine {
namespace {

// Records what the input service says in every physics step.
class JumpWatcher : public Behaviour {
 public:
  void FixedUpdate() override {
    jumps.push_back(PlayerInput::JumpDown());
    axis.push_back(PlayerInput::Horizontal());
  }
  std::vector<bool> jumps;
  std::vector<float> axis;
};

class PlayerInputTest : public ::testing::Test {
 protected:
  void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    world.input().Feed(e);
  }
  World world;
  JumpWatcher* watcher = GameObject::Create("Watcher")->AddComponent<JumpWatcher>();
};

TEST_F(PlayerInputTest, APressBetweenStepsIsSeenByTheNextStepOnly) {
  world.Step(0.02);  // started (its first physics step comes in the next frame)
  Key(SDLK_SPACE, true);
  Key(SDLK_SPACE, false);  // pressed and released within one frame
  world.Step(0.01);        // applies the keys; no physics step in this frame
  world.Step(0.01);        // one step: it sees the press
  world.Step(0.02);
  EXPECT_EQ(watcher->jumps, (std::vector<bool>{true, false}));
  // Several steps in one frame: only the first sees it.
  watcher->jumps.clear();
  Key(SDLK_SPACE, true);
  world.Step(0.02);
  world.Step(0.06);
  EXPECT_EQ(watcher->jumps, (std::vector<bool>{false, true, false, false}));
  // Outside a physics step it is the frame's key-down.
  Key(SDLK_SPACE, false);
  Key(SDLK_SPACE, true);
  world.Step(0.001);
  EXPECT_TRUE(PlayerInput::JumpDown());
}

TEST_F(PlayerInputTest, TheHorizontalAxisIsRaw) {
  world.Step(0.02);
  Key(SDLK_LEFT, true);
  world.Step(0.02);
  world.Step(0.02);
  Key(SDLK_d, true);
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_EQ(watcher->axis, (std::vector<float>{0, -1, -1, 0}));
}

}  // namespace
}  // namespace engine
