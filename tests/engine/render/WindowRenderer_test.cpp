// A real window on a display server of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <SDL.h>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/input/InputSystem.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
namespace fs = std::filesystem;

TEST(WindowRenderer, DrawsAFrameIntoARealWindowAndReadsItBack) {
  PrivateDisplay server;
  if (!server.Start()) GTEST_SKIP() << "no Xvfb to open a window on";
  ScopedDisplay display(server.display());
  {
    engine::World world;
    LogCapture log;
    engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(rs->UseWindow(64, 48, "tolva test", false));
    ASSERT_FALSE(rs->device()->headless()) << "fell back: " << (log.Messages().empty() ? "" : log.Messages()[0].condition);
    EXPECT_EQ(engine::Screen::width(), 64);

    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Cam");
    go->transform()->set_position({32, 24, -10});
    auto* cam = go->AddComponent<engine::Camera>();
    cam->set_orthographic(true);
    cam->set_orthographicSize(24);
    cam->set_backgroundColor({0, 0, 1, 1});
    std::string error;
    auto red = SolidTexture(16, 16, Color::red());
    auto sprite = engine::Sprite::Create(red, {0, 0, 16, 16}, {0.5f, 0.5f}, 1, "red", error);
    engine::Ref<engine::GameObject> s = engine::GameObject::Create("Red");
    s->transform()->set_position({16, 12});
    s->AddComponent<engine::SpriteRenderer>()->set_sprite(sprite.get());

    rs->RenderFrame();  // read back before presenting, as an end-of-frame capture does
    auto screen = rs->CaptureScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(Near(PixelAt(*screen, 16, 12), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(*screen, 50, 40), {0, 0, 255, 255}));
    rs->Present();
    world.Step();  // a whole frame through the world, presented
  }
  server.Stop();
}

// The window's events reach the world's input once per frame, and a resize
// is the new Screen size (which cameras draw to) from the next frame on.
TEST(WindowRenderer, PolledEventsReachInputAndScreenFollowsAResize) {
  PrivateDisplay server;
  if (!server.Start()) GTEST_SKIP() << "no Xvfb to open a window on";
  ScopedDisplay display(server.display());
  {
    engine::World world;
    engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(rs->UseWindow(80, 60, "tolva test", false));
    ASSERT_FALSE(rs->device()->headless());

    // A quit request (the display server's own events, pointer and focus,
    // may come along and change the pointer or the keys).
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    world.Step();  // polled after presenting
    EXPECT_FALSE(engine::Application::quitRequested());
    world.Step();  // applied at step 3
    EXPECT_TRUE(engine::Application::quitRequested());

    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 120, 90);
    bool followed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!followed && std::chrono::steady_clock::now() < deadline) {
      world.Step();
      followed = engine::Screen::width() == 120 && engine::Screen::height() == 90;
      if (!followed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(followed) << engine::Screen::width() << "x" << engine::Screen::height();
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("Cam");
    auto* cam = go->AddComponent<engine::Camera>();
    EXPECT_EQ(cam->pixelWidth(), 120);
    EXPECT_FLOAT_EQ(cam->aspect(), 120.0f / 90.0f);
  }
  server.Stop();
}

TEST(WindowRenderer, NoDisplayFallsBackToHeadlessWithOneLine) {
  ScopedDisplay display(":65000");  // no server there
  engine::World world;
  LogCapture log;
  engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
  ASSERT_TRUE(rs->UseWindow(32, 24, "tolva test", false));
  EXPECT_TRUE(rs->device()->headless());
  EXPECT_EQ(log.Messages().size(), 1u);
  EXPECT_TRUE(log.Contains("drawing headless"));
}

}  // namespace
}  // namespace tolva::test
