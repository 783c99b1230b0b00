/*
 * Reads the axis and jump state from the current world, looked up anew on each call, and exposes
 * both calls to scripts as static methods. With no current world they give 0 and false.
 */
#include "engine/input/PlayerInput.h"

#include "engine/input/InputSystem.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"

namespace engine {

float PlayerInput::Horizontal() {
  World* w = World::Current();
  return w ? w->input().GetAxisRaw("Horizontal") : 0.0f;
}

bool PlayerInput::JumpDown() {
  World* w = World::Current();
  return w && w->input().GetButtonDownInStep("Jump");
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PlayerInput>("engine", "PlayerInput")
      .Static()
      .Method("Horizontal", &PlayerInput::Horizontal)
      .Method("JumpDown", &PlayerInput::JumpDown);
}
