#pragma once
// PlayerInput: the input service a character controller reads once per
// physics step (`engine.PlayerInput`): the horizontal axis and the jump
// button, from the current world's key state (InputSystem), which the
// window or a test feeds.
//  - Horizontal(): -1 (LeftArrow or A), +1 (RightArrow or D), 0 for both or
//    neither: the raw "Horizontal" axis, so a replayed run moves exactly as
//    the recorded one did.
//  - JumpDown(): true in the first physics step after Space went down (see
//    InputSystem::GetButtonDownInStep), so a press between two steps is
//    neither lost nor seen twice.
namespace engine {

class PlayerInput {
 public:
  static float Horizontal();
  static bool JumpDown();
};

}  // namespace engine
