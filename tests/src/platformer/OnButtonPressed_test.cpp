/*
 * Holds a button down through pointer events, steps the world in 0.05 s frames and counts the
 * long-press lines in the log. A report comes once a hold has lasted longer than the delay, and
 * the wait then starts again; release, leaving the button or a stopped clock prevents it.
 */
#include "src/platformer/OnButtonPressed.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr const char* kLongPress = "按钮被长按";

class OnButtonPressedTest : public ::testing::Test {
 protected:
  OnButtonPressedTest() : button(engine::GameObject::Create("Button")->AddComponent<OnButtonPressed>()) {
    world.Step(0.05);  // started
  }
  size_t Reports() const {
    size_t n = 0;
    for (const std::string& t : log.Texts(engine::LogType::Log)) n += t == kLongPress;
    return n;
  }
  // Declared first because members are built in this order and the button's object is created
  // right after the world.
  engine::World world;
  OnButtonPressed* button;
  engine::PointerEventData pointer;
  tolva::test::LogCapture log;
};

TEST_F(OnButtonPressedTest, ATapShorterThanTheDelayWritesNothing) {
  button->OnPointerDown(pointer);
  world.StepFrames(3, 0.05);  // 0.15 s
  button->OnPointerUp(pointer);
  world.StepFrames(10, 0.05);
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(OnButtonPressedTest, AHoldReportsAfterEachSpanLongerThanTheDelay) {
  button->OnPointerDown(pointer);
  world.StepFrames(4, 0.05);  // 0.2 s is not more than the delay
  EXPECT_EQ(Reports(), 0u);
  world.Step(0.05);
  EXPECT_EQ(Reports(), 1u);
  world.StepFrames(4, 0.05);
  EXPECT_EQ(Reports(), 1u);
  // The fifth frame of the second span, 0.25 s after the first report.
  world.Step(0.05);
  EXPECT_EQ(Reports(), 2u);
}

TEST_F(OnButtonPressedTest, DraggingOffEndsTheHoldForGood) {
  button->OnPointerDown(pointer);
  world.StepFrames(2, 0.05);
  button->OnPointerExit(pointer);
  world.StepFrames(20, 0.05);
  EXPECT_EQ(Reports(), 0u);
  EXPECT_FALSE(button->isDown());
}

TEST_F(OnButtonPressedTest, APausedClockNeverReports) {
  engine::Time::SetTimeScale(0);
  button->OnPointerDown(pointer);
  world.StepFrames(100, 0.05);
  EXPECT_EQ(Reports(), 0u);
  engine::Time::SetTimeScale(1);
  // The 100 paused frames counted for nothing, so a full span is still needed.
  world.StepFrames(5, 0.05);
  EXPECT_EQ(Reports(), 1u);
}

}  // namespace
