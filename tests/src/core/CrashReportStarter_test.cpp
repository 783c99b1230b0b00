/*
 * Checks the component that sets up the crash report agent on its first frame from the identifier
 * placed in appId. The identifier has to be assigned between adding the component and stepping the
 * world; if it is missing, the agent is left alone and one warning is logged. Agent state is
 * static, so it is reset before each test.
 */
#include "src/core/CrashReportStarter.h"

#include <gtest/gtest.h>

#include "engine/crash/CrashReportAgent.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

class CrashReportStarterTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::CrashReportAgent::Reset(); }
  engine::World world;
  tolva::test::LogCapture log;
};

TEST_F(CrashReportStarterTest, ConfiguresTheAgentInOrderBeforeTheFirstFrame) {
  // Switched on beforehand so that finding it off later proves the component did it. The log is
  // then cleared of anything this call wrote.
  engine::CrashReportAgent::SetDebugMode(true);
  log.Clear();
  auto go = engine::GameObject::Create("Crash");
  go->AddComponent<CrashReportStarter>()->appId = "0123456789";
  EXPECT_FALSE(engine::CrashReportAgent::initialized());  // not before its first frame
  world.Step();
  EXPECT_FALSE(engine::CrashReportAgent::debugMode());
  EXPECT_TRUE(engine::CrashReportAgent::initialized());
  EXPECT_EQ(engine::CrashReportAgent::appId(), "0123456789");
  EXPECT_TRUE(engine::CrashReportAgent::exceptionHandlerEnabled());
  // One line per setting, in the order debug mode, init, exception handler.
  auto logs = log.Texts(engine::LogType::Log);
  // Indexed from the end, since other lines may come before these three.
  ASSERT_GE(logs.size(), 3u);
  EXPECT_NE(logs[logs.size() - 3].find("debug"), std::string::npos);
  EXPECT_NE(logs[logs.size() - 2].find("0123456789"), std::string::npos);
  EXPECT_NE(logs[logs.size() - 1].find("exception"), std::string::npos);
}

TEST_F(CrashReportStarterTest, WithoutIdentifierLeavesTheAgentAlone) {
  auto go = engine::GameObject::Create("Crash");
  go->AddComponent<CrashReportStarter>();
  world.Step();
  EXPECT_FALSE(engine::CrashReportAgent::initialized());
  EXPECT_FALSE(engine::CrashReportAgent::exceptionHandlerEnabled());
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
}

}  // namespace
