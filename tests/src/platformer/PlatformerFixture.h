#pragma once
// A level for the platformer tests: a fresh world stepped one physics step
// (0.02 s) per frame, the kit's layers named, and helpers for ground and
// walls and for key presses as the window would send them.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/LayerMask.h"
#include "engine/physics2d/Physics2D.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

namespace tolva::test {

class PlatformerFixture : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.02;
  static constexpr int kMap = 8, kEdge = 9, kGroundCollider = 10, kEdgeCollider = 11;

  PlatformerFixture() {
    engine::LayerMask::SetLayerName(kMap, "Map");
    engine::LayerMask::SetLayerName(kEdge, "Edge");
    engine::LayerMask::SetLayerName(kGroundCollider, "GroundCollider");
    engine::LayerMask::SetLayerName(kEdgeCollider, "EdgeCollider");
  }

  // A box from (x0, y0) to (x1, y1) on `layer`.
  engine::BoxCollider2D* Box(float x0, float y0, float x1, float y1, int layer) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Box");
    go->set_layer(layer);
    go->transform()->set_position({(x0 + x1) / 2, (y0 + y1) / 2, 0});
    auto* box = go->AddComponent<engine::BoxCollider2D>();
    box->set_size({x1 - x0, y1 - y0});
    return box;
  }
  // Ground with its top at y = `top` from x0 to x1, on the ground layers of every mover.
  void Ground(float x0, float x1, float top) {
    Box(x0, top - 1, x1, top, kMap);
    Box(x0, top - 1, x1, top, kGroundCollider);
  }
  void Wall(float x0, float x1) {
    Box(x0, -2, x1, 5, kEdge);
    Box(x0, -2, x1, 5, kEdgeCollider);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kStep);
  }
  // A key event as the window sends it; it applies in the next frame's
  // input step, so the physics step of the frame after sees it.
  void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    world.input().Feed(e);
  }
  void Tap(SDL_Keycode key) {
    Key(key, true);
    Key(key, false);
  }

  engine::World world;
};

}  // namespace tolva::test
