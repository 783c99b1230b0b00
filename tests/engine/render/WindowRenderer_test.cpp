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

#include "engine/app/Screen.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
namespace fs = std::filesystem;

// An Xvfb on a display number nobody uses, stopped when the object goes.
class PrivateDisplay {
 public:
  bool Start() {
    if (!fs::exists("/usr/bin/Xvfb")) return false;
    for (int n = 140; n < 400; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (fs::exists(socket) || fs::exists(lock)) continue;
      server_ = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                               std::vector<std::string>{":" + std::to_string(n), "-nolisten", "tcp",
                                                                        "-screen", "0", "320x240x24"});
      // Wait for the socket, bounded; a lost race for the number tries the next one.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(socket)) {
          display_ = ":" + std::to_string(n);
          return true;
        }
        if (server_->Wait(std::chrono::seconds(0)) >= 0) break;  // it exited
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (!server_) return;
    server_->Signal(SIGTERM);
    if (server_->Wait(std::chrono::seconds(5)) < 0) server_->Signal(SIGKILL), server_->Wait(std::chrono::seconds(5));
    server_.reset();
  }
  ~PrivateDisplay() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

// DISPLAY set for the test's span only.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& value) {
    if (const char* old = getenv("DISPLAY")) old_ = old;
    setenv("DISPLAY", value.c_str(), 1);
  }
  ~ScopedDisplay() {
    if (old_)
      setenv("DISPLAY", old_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> old_;
};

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
