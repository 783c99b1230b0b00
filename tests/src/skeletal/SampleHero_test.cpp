// The sample's player skeleton, as the level's scripts build it: the
// skeleton with its sword, the axe swapped in by the weapon key, and the
// trail it leaves while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

// A file that cannot be opened yields an empty string and no error here; a wrong path shows up
// only once the fixture uses the module.
std::string SampleScript(const std::string& name) {
  const auto path =
      std::filesystem::path(TOLVA_SOURCE_DIR) / "content/sample/Assets/AssetsPackage/Lua/Level" / (name + ".lua");
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SampleHeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render = engine::RenderSystem::Of(&world);
    ASSERT_TRUE(render && render->UseHeadless(120, 100));
    engine::Ref<engine::GameObject> cam = engine::GameObject::Create("Main Camera");
    // The size is half the view's height, so 1.6 units are visible vertically and, at 120 by 100
    // pixels, 1.92 horizontally. Around this centre that is x from -0.56 to 1.36 and y from -0.15
    // to 1.45.
    cam->transform()->set_position({0.4f, 0.65f, -10});
    auto* c = cam->AddComponent<engine::Camera>();
    c->set_orthographic(true);
    c->set_orthographicSize(0.8f);
    c->set_backgroundColor({0.55f, 0.75f, 0.95f, 1});
    // Both sources are placed in package.preload before the first require, which then finds them
    // without a search path. The line break before the closing "end" keeps a comment on a script's
    // last line from swallowing it.
    for (const char* module : {"HeroSkeleton", "PlayerLook"}) {
      LuaCallResult r = env.DoString(std::string("package.preload['Level.") + module + "'] = function(...)\n" +
                                         SampleScript(module) + "\nend",
                                     module);
      ASSERT_TRUE(r.ok) << r.error.Text();
    }
    // PlayerLook, player and body are globals on purpose: the tests use them from later chunks,
    // where a local of this one would be gone.
    LuaCallResult r = env.DoString(
        "PlayerLook = require('Level.PlayerLook')\n"
        "player = engine.GameObject('Player')\n"
        "body = PlayerLook.Build(player)\n"
        "return body ~= nil",
        "build");
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  void Run(const std::string& lua) {
    LuaCallResult r = env.DoString(lua, "step");
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  engine::World world;
  engine::RenderSystem* render = nullptr;
  // Declared after the world, so it is destroyed before it.
  LuaEnv env;
};

// A second swap has to lead back to the first picture, so the last capture is held against the
// same golden image as the first. A step comes before each capture so that the change is drawn.
TEST_F(SampleHeroTest, TheWeaponKeySwapsSwordAndAxeOnOneAtlas) {
  LogCapture log;
  world.Step(1.0 / 60);
  auto sword = render->CaptureScreen();
  ASSERT_TRUE(sword);
  EXPECT_TRUE(MatchesGolden(*sword, "sample_hero_sword"));
  Run("PlayerLook.SwapWeapon()");
  world.Step(1.0 / 60);
  auto axe = render->CaptureScreen();
  ASSERT_TRUE(axe);
  EXPECT_TRUE(MatchesGolden(*axe, "sample_hero_axe"));
  Run("PlayerLook.SwapWeapon()");
  world.Step(1.0 / 60);
  auto back = render->CaptureScreen();
  EXPECT_TRUE(MatchesGolden(*back, "sample_hero_sword"));
  // The streamed text is evaluated only when the expectation fails, that is, when there is an
  // element 0 to read.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

TEST_F(SampleHeroTest, WalkingLeavesATrail) {
  Run("local s = body:GetComponent(engine.SkeletonAnimation)\n"
      "s:SetAnimation(0, 'walk', true)\n"
      "local g = body:GetComponent(SpineGhost)\n"
      "g.Duration = 0.3\n"
      "g:Play()");
  // 18 frames of 1/60 s make 0.3 s, the Duration set above. The player moves 0.03 units a frame
  // and ends at 17 * 0.03 = 0.51, well inside the view.
  for (int frame = 0; frame < 18; ++frame) {
    Run("player.transform.position = engine.Vector3(" + std::to_string(frame * 0.03f) + ", 0, 0)");
    world.Step(1.0 / 60);
  }
  auto trail = render->CaptureScreen();
  ASSERT_TRUE(trail);
  EXPECT_TRUE(MatchesGolden(*trail, "sample_hero_trail"));
}

}  // namespace
}  // namespace tolva::test
