#pragma once
// A fresh world with a headless screen, an overlay canvas (with its graphic
// raycaster) and an event system, and helpers that build UI objects and feed
// window events, for the UI tests.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/app/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/World.h"

namespace tolva::test {

class UIWorldTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    render = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(render && render->UseHeadless(kWidth, kHeight));
    events = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    engine::Ref<engine::GameObject> root = engine::GameObject::Create("Canvas");
    canvas = root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::GraphicRaycaster>();
  }

  // A child object with a rectangle of `size` centred at `pos` in its parent (anchors at the centre).
  engine::GameObject* Child(engine::GameObject* parent, const std::string& name, engine::Vector2 pos,
                            engine::Vector2 size) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    engine::RectTransform* rt = engine::RectTransform::Ensure(go.raw());
    rt->set_sizeDelta(size);
    rt->set_anchoredPosition(pos);
    return go.raw();
  }
  engine::GameObject* Child(const std::string& name, engine::Vector2 pos, engine::Vector2 size) {
    return Child(canvas->gameObject(), name, pos, size);
  }

  // Window events: (x, y) in window pixels (y down).
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    world.input().Feed(e);
  }
  void Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    world.input().Feed(e);
  }
  // A click at screen point (x, y) (y up), delivered in the next frame.
  void ClickAt(float x, float y) {
    const int wx = static_cast<int>(x), wy = kHeight - 1 - static_cast<int>(y);
    Motion(wx, wy);
    Button(SDL_MOUSEBUTTONDOWN, wx, wy);
    Button(SDL_MOUSEBUTTONUP, wx, wy);
    world.Step();
  }
  void Wheel(int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    world.input().Feed(e);
  }
  void Type(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
    world.input().Feed(e);
  }
  void Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    world.input().Feed(e);
    e.type = SDL_KEYUP;
    world.input().Feed(e);
  }

  engine::World world;
  engine::RenderSystem* render = nullptr;
  engine::EventSystem* events = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace tolva::test
