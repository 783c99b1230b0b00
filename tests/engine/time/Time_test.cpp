#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class FixedCounter : public Behaviour {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

class TimeTest : public ::testing::Test {
 protected:
  World world;
};

TEST_F(TimeTest, SettingsOutsideSaneBoundsAreRefusedWithOneLine) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float refused : {1e-12f, 0.0f, -1.0f, 10.5f, inf, nan}) {
    SCOPED_TRACE(refused);
    tolva::test::LogCapture log;
    Time::SetFixedDeltaTime(refused);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Time.fixedDeltaTime"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find("refused"), std::string::npos) << log.Errors()[0];
  }
  for (float refused : {1e12f, 100.5f, inf, nan}) {
    SCOPED_TRACE(refused);
    tolva::test::LogCapture log;
    Time::SetTimeScale(refused);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Time.timeScale"), std::string::npos) << log.Errors()[0];
  }
  // The bounds themselves are fine, and a negative scale still means "stopped".
  tolva::test::LogCapture log;
  Time::SetFixedDeltaTime(Time::kMinFixedDeltaTime);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), Time::kMinFixedDeltaTime);
  Time::SetFixedDeltaTime(Time::kMaxFixedDeltaTime);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), Time::kMaxFixedDeltaTime);
  Time::SetTimeScale(Time::kMaxTimeScale);
  EXPECT_FLOAT_EQ(Time::timeScale(), Time::kMaxTimeScale);
  Time::SetTimeScale(-3);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(TimeTest, AFrameRunsAtMostMaximumDeltaTimeOfFixedSteps) {
  Ref<GameObject> go = GameObject::Create("Physics");
  FixedCounter* counter = go->AddComponent<FixedCounter>();
  world.Step(0.02);  // starts the counter
  counter->steps = 0;
  TimeState& t = world.time();
  const int cap = static_cast<int>(std::ceil((t.maximumDeltaTime + t.fixedDeltaTime) / t.fixedDeltaTime));

  // Ordinary frames are untouched: a 60 Hz frame, then a stall of a second.
  world.Step(0.05);
  EXPECT_EQ(counter->steps, 2);
  counter->steps = 0;
  world.Step(1.0);
  EXPECT_EQ(counter->steps, 17);  // a third of a second, with what the last frame left
  counter->steps = 0;

  // Time scales that ask for far more steps than a frame can run (set past
  // the facade's bounds, as a stand-in for any way of getting there).
  struct Case {
    double timeScale;
    double fixedStep;
  };
  for (const Case c : {Case{100, 0.02}, Case{1e12, 0.02}, Case{1, 1e-12}}) {
    SCOPED_TRACE(c.timeScale);
    t.timeScale = c.timeScale;
    t.fixedDeltaTime = c.fixedStep;
    const int limit = static_cast<int>(std::min<double>(
        World::kMaxFixedStepsPerFrame, std::ceil((t.maximumDeltaTime + c.fixedStep) / c.fixedStep)));
    const double fixedBefore = t.fixedTime;
    for (int frame = 0; frame < 3; ++frame) {
      counter->steps = 0;
      world.Step(1.0 / 60);
      EXPECT_GT(counter->steps, 0);
      // Fatal, so a loop without the cap fails on the first case instead of running for hours on the next.
      ASSERT_LE(counter->steps, limit);
    }
    EXPECT_LE(t.fixedTime - fixedBefore, 3 * (t.maximumDeltaTime + 2 * c.fixedStep));
    EXPECT_LT(t.fixedAccumulator, c.fixedStep + 1e-9);
  }
  EXPECT_EQ(cap, 18);
}

}  // namespace
}  // namespace engine
