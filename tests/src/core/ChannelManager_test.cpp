/*
 * Drives the channel manager through channel creation, SDK start-up and the install and download
 * callbacks, using a fake Java activity in place of the Android one. The manager is a process-wide
 * singleton, so the fixture releases it around each test, and a test calls Init before it uses the
 * channel. Callbacks are stored in the manager, run when the matching end or completion call
 * arrives, and are dropped once used. The last tests follow a call through the Java bridge to the
 * activity and check that failures on that route stay silent.
 */
#include "src/core/ChannelManager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/java/JavaBridge.h"
#include "engine/world/World.h"
#include "src/core/AndroidSDKHelper.h"
#include "src/core/Logger.h"
#include "src/core/TestChannel.h"
#include "tests/support/LogCapture.h"

namespace {

using GameChannel::ChannelManager;

// Releases the singleton both before and after a test, so neither an earlier test nor this one
// leaves a channel or an armed callback behind. The report channel is saved and put back because
// InitSDK overwrites it.
class ChannelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChannelManager::Release();
    Logger::ResetForTests();
    savedPlatChannel_ = Logger::platChannel.get();
  }
  void TearDown() override {
    ChannelManager::Release();
    Logger::platChannel = savedPlatChannel_;
    Logger::ResetForTests();
  }

  // A stand-in player class whose activity records the calls it gets.
  void RegisterActivity() {
    engine::JavaClassDef activityClass("com.tolva.test.Activity");
    activityClass.Method("InstallApk", [this](engine::JavaObject&, const engine::JavaArgs& args) {
      installCalls_.push_back(args);
      return engine::JavaValue();
    });
    activityClass.Method("fail", [](engine::JavaObject&, const engine::JavaArgs&) -> engine::JavaValue {
      throw std::runtime_error("activity failed");
    });
    // The activity class is registered first because the player's static field needs an instance
    // of it, and only the stored class can create one here.
    auto stored = bridge().RegisterClass(std::move(activityClass));
    engine::JavaClassDef player(AndroidSDKHelper::PlayerClassName);
    player.StaticField("currentActivity", engine::JavaValue(stored->NewObject()));
    bridge().RegisterClass(std::move(player));
  }

  engine::JavaBridge& bridge() { return engine::JavaBridge::Of(world_); }

  engine::World world_;
  std::vector<engine::JavaArgs> installCalls_;
  std::string savedPlatChannel_;
};

// Surrounding blanks are ignored but case matters, so " Test " passes and "test" fails. Any
// accepted number yields a TestChannel too. "99999999999" consists of digits but exceeds 32 bits,
// and is refused like ordinary text.
TEST_F(ChannelManagerTest, CreateChannelAcceptsTestOrANumberOnly) {
  ChannelManager& m = ChannelManager::instance();
  for (const char* name : {"Test", " Test ", "123", " -7 ", "0"}) {
    auto channel = m.CreateChannel(name);
    ASSERT_NE(dynamic_cast<TestChannel*>(channel.get()), nullptr) << name;
  }
  for (const char* name : {"Foo", "", "test", "Test1", "12a", "99999999999"})
    EXPECT_THROW(m.CreateChannel(name), std::invalid_argument) << name;
}

TEST_F(ChannelManagerTest, InitWithUnknownKindKeepsNameAndLeavesNoChannel) {
  ChannelManager& m = ChannelManager::instance();
  // The name is stored before the channel is created, so it survives the exception while channel
  // stays null.
  EXPECT_THROW(m.Init("Foo"), std::invalid_argument);
  EXPECT_EQ(m.packageName(), "Foo");
  EXPECT_EQ(m.channel, nullptr);
  EXPECT_TRUE(m.IsInternalVersion());

  m.Init(" Test ");
  // The blanks are dropped just for choosing the channel; packageName keeps the string as it was
  // given.
  EXPECT_EQ(m.packageName(), " Test ");
  ASSERT_NE(m.channel, nullptr);
  EXPECT_TRUE(m.IsInternalVersion());
  EXPECT_EQ(m.channel->GetPackageName(), "tolvaframework");
  EXPECT_EQ(m.channel->GetBundleID(), "com.tessik.framework");
  EXPECT_FALSE(m.channel->IsGooglePlay());
}

TEST_F(ChannelManagerTest, InitSDKRunsEachCallbackOnceAndSetsReportChannel) {
  ChannelManager& m = ChannelManager::instance();
  m.Init("Test");
  Logger::platChannel = "outnet";
  int first = 0, second = 0;
  // With the Test channel the callback has already run when InitSDK returns, and its slot
  // initDelFun is empty again. That is why the second InitSDK does not repeat the first callback.
  m.InitSDK([&] { ++first; });
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(m.initDelFun);
  EXPECT_EQ(Logger::platChannel.get(), "Test");
  m.InitSDK([&] { ++second; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  m.InitSDKComplete("");
  EXPECT_EQ(first + second, 2) << "nothing pending any more";
}

// The manager has to empty its callback slots before it runs the callback. Clearing them
// afterwards would wipe the pair armed by the nested InstallGame, and the second DownLoadGameEnd
// would leave retries at 1 instead of 2.
TEST_F(ChannelManagerTest, CallbackMayArmANewOneWhileRunning) {
  ChannelManager& m = ChannelManager::instance();
  m.Init("Test");
  int retries = 0;
  // An install whose failure retries once: the retry's callbacks must survive.
  m.InstallGame([] {}, [&] {
    ++retries;
    m.InstallGame([] {}, [&] { ++retries; });
  });
  m.DownLoadGameEnd(false);
  EXPECT_EQ(retries, 1);
  EXPECT_TRUE(m.downLoadGameFail);
  m.DownLoadGameEnd(false);
  EXPECT_EQ(retries, 2);
}

TEST_F(ChannelManagerTest, DownLoadGameEndRunsTheMatchingCallbackOnce) {
  ChannelManager& m = ChannelManager::instance();
  m.Init("Test");
  int succeeded = 0, failed = 0;
  m.InstallGame([&] { ++succeeded; }, [&] { ++failed; });
  m.DownLoadGameEnd(true);
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(failed, 0);
  m.DownLoadGameEnd(true);
  // Ending with success drops the failure callback as well, so a late failure report finds nothing
  // to run and failed stays 0.
  m.DownLoadGameEnd(false);
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(failed, 0);

  std::vector<int> progress;
  m.StartDownLoadGame("http://127.0.0.1:1/full.apk", [&] { ++succeeded; }, [&] { ++failed; },
                      [&](int p) { progress.push_back(p); }, "full.apk");
  m.DownLoadGameProgress(10);
  m.DownLoadGameProgress(100);
  m.DownLoadGameEnd(false);
  // The end of the download also clears the progress callback, so 50 is discarded and the list
  // stays at 10, 100.
  m.DownLoadGameProgress(50);
  EXPECT_EQ(progress, (std::vector<int>{10, 100}));
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(failed, 1);
}

TEST_F(ChannelManagerTest, ProgressCallbackMayEndTheDownload) {
  ChannelManager& m = ChannelManager::instance();
  m.Init("Test");
  int ended = 0;
  // DownLoadGameEnd empties downLoadGameProgress while that same callback is still running, so the
  // running function must not depend on its slot staying filled. The null failure callback shows
  // that a callback may be left out.
  m.StartDownLoadGame("u", [&] { ++ended; }, nullptr, [&](int p) {
    if (p == 100) m.DownLoadGameEnd(true);
  }, "s");
  m.DownLoadGameProgress(100);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(m.downLoadGameProgress);
}

TEST_F(ChannelManagerTest, InstallGameCallsTheActivityWithNoArguments) {
  RegisterActivity();
  ChannelManager& m = ChannelManager::instance();
  m.Init("Test");
  m.InstallGame([] {}, [] {});
  ASSERT_EQ(installCalls_.size(), 1u);
  EXPECT_TRUE(installCalls_[0].empty());
}

TEST_F(ChannelManagerTest, FuncCallSwallowsEveryFailureSilently) {
  tolva::test::LogCapture log;
  // No player class at all.
  AndroidSDKHelper::FuncCall("InstallApk", {});
  RegisterActivity();
  AndroidSDKHelper::FuncCall("NoSuchMethod", {engine::JavaValue(1)});
  AndroidSDKHelper::FuncCall("fail", {});
  EXPECT_TRUE(installCalls_.empty());

  // A null activity skips the call.
  engine::JavaClassDef player(AndroidSDKHelper::PlayerClassName);
  player.StaticField("currentActivity", engine::JavaValue());
  bridge().RegisterClass(std::move(player));
  // Had the earlier player class still been in effect, this call would have reached its activity
  // and been recorded in installCalls_.
  AndroidSDKHelper::FuncCall("InstallApk", {});
  EXPECT_TRUE(installCalls_.empty());
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
