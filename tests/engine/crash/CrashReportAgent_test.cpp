/*
 * Drives the agent's static settings through a start-up sequence and checks both what the getters
 * report and which lines reach the log. Since the settings belong to the class and not to an
 * object, the fixture resets them before and after each test.
 */
#include "engine/crash/CrashReportAgent.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace engine {
namespace {

class CrashReportAgentTest : public ::testing::Test {
 protected:
  void SetUp() override { CrashReportAgent::Reset(); }
  void TearDown() override { CrashReportAgent::Reset(); }
};

// The start-up order: debug mode off, identifier, exception handler.
TEST_F(CrashReportAgentTest, RecordsAndLogsEachSetting) {
  tolva::test::LogCapture log;
  CrashReportAgent::SetDebugMode(false);
  EXPECT_TRUE(CrashReportAgent::Init("0a1b2c3d4e"));
  CrashReportAgent::EnableExceptionHandler(true);

  EXPECT_FALSE(CrashReportAgent::debugMode());
  EXPECT_TRUE(CrashReportAgent::initialized());
  EXPECT_EQ(CrashReportAgent::appId(), "0a1b2c3d4e");
  EXPECT_TRUE(CrashReportAgent::exceptionHandlerEnabled());
  // Compares the whole list, so an extra line, a missing one or a changed order fails, not just a
  // wrong text.
  EXPECT_EQ(log.Texts(LogType::Log),
            (std::vector<std::string>{"CrashReportAgent: debug mode off",
                                      "CrashReportAgent: initialised with application identifier 0a1b2c3d4e",
                                      "CrashReportAgent: exception handler on"}));
  EXPECT_TRUE(log.Errors().empty());

  CrashReportAgent::Reset();
  EXPECT_FALSE(CrashReportAgent::initialized());
  EXPECT_TRUE(CrashReportAgent::appId().empty());
  EXPECT_FALSE(CrashReportAgent::exceptionHandlerEnabled());
}

TEST_F(CrashReportAgentTest, EmptyIdentifierIsRefused) {
  tolva::test::LogCapture log;
  EXPECT_FALSE(CrashReportAgent::Init(""));
  // A refused identifier leaves the agent uninitialised, and the refusal is one error line.
  EXPECT_FALSE(CrashReportAgent::initialized());
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace engine
