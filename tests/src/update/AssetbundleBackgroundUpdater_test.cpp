// tolva-test: threads
#include "src/update/AssetbundleBackgroundUpdater.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/ResourceWebRequester.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"
#include "src/platform/Md5.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/FaultyContentServer.h"
#include "tests/support/LauncherScript.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::PlayerPrefs;
using engine::Ref;
using tolva::test::BundleFixture;
using tolva::test::FaultyContentServer;
using tolva::test::LauncherScript;
using tolva::test::LogCapture;
using tolva::test::StepUntilReal;
using Fault = FaultyContentServer::Fault;

// Below one kilobyte each, so the list's size is 0 kilobytes.
std::string Body(const std::string& name) { return "bytes of " + name; }

// Puts four files on a local server and their entries straight into the bundle manager's server
// map, so no version or map fetch comes before the background pass. Tests start the pass, step the
// world in real time, and judge it by server hits, installed bytes, saved preferences and calls
// into the launcher script.
class AssetbundleBackgroundUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the preferences are opened, since they live in the folder that this fixture
    // provides.
    app_.Install();
    PlayerPrefs::Open(app_.PersistentDataPath());
    // bg1, bg2: background files; bg3: flag 3, not exactly 1; fg: an ordinary file.
    std::string map;
    // Each file becomes one map line of name, md5, size in bytes and flag, such as
    // "bg1,<md5>,12,1" for the 12 bytes of "bytes of bg1".
    for (const auto& [name, flag] : std::vector<std::pair<std::string, int>>{
             {"bg1", 1}, {"fg", 0}, {"bg3", 3}, {"bg2", 1}}) {
      server_.Put("v2/" + name, Body(name));
      map += name + "," + Md5::Get(Body(name)) + "," + std::to_string(Body(name).size()) + "," +
             std::to_string(flag) + "\n";
    }
    ASSERT_TRUE(DownloadItem::ParseResMap(map, AssetBundles::AssetBundleManager::Instance()->host_res_map));
    ASSERT_TRUE(server_.Start());
    // The address can be read only after Start, when the server is listening.
    Setting::SetSERVER_RESOURCE_ADDR(server_.BaseUrl());
    LuaManager::Instance();
    launcher_.Install();
    bg_ = Ref<AssetbundleBackgroundUpdater>(
        engine::GameObject::Create("Background")->AddComponent<AssetbundleBackgroundUpdater>());
  }
  // Lets held transfers go first, then resets the preferences and the address, which are static
  // and would otherwise reach the next test.
  void TearDown() override {
    server_.Release();
    PlayerPrefs::Close();
    Setting::SetSERVER_RESOURCE_ADDR("");
  }

  // The value has to be exactly 1; GetInt alone would not tell a missing key from a stored 0,
  // which is why some tests also ask HasKey.
  bool Finished() const { return PlayerPrefs::GetInt("backgroundDownloaded") == 1; }
  std::string Installed(const std::string& name) const {
    return app_.PersistentBundleBytes(name);
  }

  engine::World world_;
  BundleFixture app_{"Test"};
  FaultyContentServer server_;
  LauncherScript launcher_;
  Ref<AssetbundleBackgroundUpdater> bg_;
};

TEST_F(AssetbundleBackgroundUpdaterTest, FetchesTheFlagOneFilesOnceThenTellsTheScript) {
  LogCapture log;
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  EXPECT_EQ(bg_->serverResVersion, "2");
  EXPECT_EQ(bg_->download.downloadSize, 0);
  EXPECT_FALSE(bg_->StartCheckBackgroundUpdate("2"));  // a pass runs

  ASSERT_TRUE(StepUntilReal(world_, [&] { return !launcher_.Calls().empty(); }));
  EXPECT_EQ(launcher_.Calls(), std::vector<std::string>{"BackgroundDownloadFinish:"});
  EXPECT_EQ(server_.Hits("v2/bg1"), 1);
  EXPECT_EQ(server_.Hits("v2/bg2"), 1);
  EXPECT_EQ(server_.Hits("v2/bg3"), 0);
  EXPECT_EQ(server_.Hits("v2/fg"), 0);
  EXPECT_EQ(Installed("bg1"), Body("bg1"));
  EXPECT_EQ(Installed("bg2"), Body("bg2"));
  EXPECT_TRUE(Finished());
  // The record of received files serves to resume a pass, so a finished one removes it.
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundlocalversion_map"));
  EXPECT_FLOAT_EQ(bg_->percent, 100.0f);  // a list below one kilobyte shows 100 once it is in
  EXPECT_TRUE(log.Contains("下載100%%"));
  EXPECT_TRUE(launcher_.Prompts().empty());

  EXPECT_FALSE(bg_->StartCheckBackgroundUpdate("2"));  // completed
  // Gives a wrongly started second pass a few frames to ask the server before the hits are counted
  // again.
  world_.StepFrames(3);
  EXPECT_EQ(server_.Hits("v2/bg1"), 1);
}

TEST_F(AssetbundleBackgroundUpdaterTest, ScriptsStartPauseAndReadIt) {
  // Marks bg1 as received with the server's md5, which leaves bg2 as the one file to fetch and
  // explains the 0 hits at the end.
  PlayerPrefs::SetString("backgroundlocalversion_map", "bg1," + Md5::Get(Body("bg1")));
  // Pause and resume both run within this one chunk, before the next frame, so the pass goes on as
  // if it had not been stopped. The second start is refused because the first one already owns the
  // lists.
  LuaCallResult r = LuaManager::Instance()->luaEnv->DoString(R"(
    bg = engine.GameObject.Find("Background"):GetComponent(AssetbundleBackgroundUpdater)
    assert(bg.MAX_DOWNLOAD_NUM == 5 and bg.Time_OUT == 20 and bg.percent == 0)
    assert(bg:StartCheckBackgroundUpdate("2") == true)
    assert(bg.serverResVersion == "2" and bg.pref_map.bg1 ~= nil)
    assert(bg:StartCheckBackgroundUpdate("2") == false)
    bg:pause()
    assert(bg.isDownloading == false)
    bg:resume()
  )", "script");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_TRUE(StepUntilReal(world_, [&] { return Finished(); }));
  EXPECT_FLOAT_EQ(bg_->percent, 100.0f);
  EXPECT_EQ(server_.Hits("v2/bg1"), 0);
}

TEST_F(AssetbundleBackgroundUpdaterTest, WithoutFlagOneFilesItEndsAndNeverFinishes) {
  // Replaces the map from SetUp, leaving an ordinary file and one with flag 3. The md5 "m" is not
  // compared, as nothing is fetched.
  const std::string map = "fg,m,10,0\nbg3,m,10,3\n";
  ASSERT_TRUE(DownloadItem::ParseResMap(map, AssetBundles::AssetBundleManager::Instance()->host_res_map));
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  world_.StepFrames(5);
  EXPECT_FALSE(Finished());
  // The key must be absent and not merely 0: a pass that found nothing to fetch writes no result,
  // so a later start is not refused as completed.
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundDownloaded"));
  EXPECT_TRUE(launcher_.Calls().empty());
  EXPECT_TRUE(server_.Requests().empty());

  // Queued names or a completed download refuse a start.
  bg_->download.needDownloadList = {"bg1"};
  EXPECT_FALSE(bg_->StartCheckBackgroundUpdate("2"));
  // Emptied so that the next refusal can come from the completed flag alone.
  bg_->download.needDownloadList.clear();
  PlayerPrefs::SetInt("backgroundDownloaded", 1);
  EXPECT_FALSE(bg_->StartCheckBackgroundUpdate("2"));
}

TEST_F(AssetbundleBackgroundUpdaterTest, RecordedFilesAreSkippedAndFailuresAreRetriedSilently) {
  const std::string bg1 = "bg1," + Md5::Get(Body("bg1"));
  // Entries have the form name,md5 and are joined by "|".
  PlayerPrefs::SetString("backgroundlocalversion_map", bg1 + "|" + bg1);  // a repeat is accepted
  server_.FailNext("v2/bg2", Fault::ServerError);
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  // The list is ready as soon as the start returns, with bg1 already taken out by its record; no
  // frame has to pass.
  EXPECT_EQ(bg_->download.needDownloadList, std::vector<std::string>{"bg2"});
  EXPECT_EQ(bg_->pref_map.at("bg1"), Md5::Get(Body("bg1")));

  ASSERT_TRUE(StepUntilReal(world_, [&] { return Finished(); }));
  EXPECT_EQ(server_.Hits("v2/bg1"), 0);
  // One answer with the server error and one good one; the retry came without a prompt.
  EXPECT_EQ(server_.Hits("v2/bg2"), 2);
  EXPECT_EQ(Installed("bg2"), Body("bg2"));
  EXPECT_TRUE(launcher_.Prompts().empty());
}

// A file that keeps failing is asked for again after growing pauses, not in
// every frame; once it can be had, the download completes.
TEST_F(AssetbundleBackgroundUpdaterTest, RetriesOfAFailingFileBackOff) {
  // So many failures that the file cannot be had until ClearFaults below.
  server_.FailNext("v2/bg2", Fault::ServerError, 100000);
  bg_->retryDelayMin = 0.2f;
  bg_->retryDelayMax = 0.4f;
  LogCapture log;
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  ASSERT_TRUE(StepUntilReal(world_, [&] { return server_.Hits("v2/bg2") >= 1; }));
  tolva::test::StepForReal(world_, 1.5);
  // Pauses of at least 0.1, 0.2, 0.2, ... seconds: no more than nine tries in 1.5 s.
  const int tries = server_.Hits("v2/bg2");
  // With the least pauses the tries fall at 0, 0.1, 0.3, 0.5 and so on up to 1.5 s, which makes
  // nine. With full pauses of 0.2 and then 0.4 they fall at 0, 0.2, 0.6, 1.0 and 1.4 s. The lower
  // bound of 2 leaves room for a slow machine and still proves a retry.
  EXPECT_GE(tries, 2);
  EXPECT_LE(tries, 9);
  EXPECT_TRUE(log.Contains("Background download retries in "));
  EXPECT_FALSE(Finished());

  server_.ClearFaults("v2/bg2");
  ASSERT_TRUE(StepUntilReal(world_, [&] { return Finished(); }));
  EXPECT_EQ(Installed("bg2"), Body("bg2"));
  // The rounds of retries concern the failing file alone; bg1 came in once and stays recorded.
  EXPECT_EQ(server_.Hits("v2/bg1"), 1);
  EXPECT_TRUE(launcher_.Prompts().empty());
}

TEST_F(AssetbundleBackgroundUpdaterTest, PauseHoldsThePassUntilResume) {
  server_.FailNext("v2/bg1", Fault::Hold);
  // Long enough that the held file isn't stalled before the pause on a busy machine,
  // short enough that the wait for its stall below stays quick.
  bg_->download.Time_OUT = 1.5f;
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  // Waits until bg2 is in, so that the held bg1 is the one transfer left when the pause comes.
  ASSERT_TRUE(StepUntilReal(world_, [&] { return bg_->download.DownLoadedList.size() == 1; }));
  ASSERT_EQ(bg_->download.downloadingRequest.size(), 1u);

  bg_->pause();
  EXPECT_FALSE(bg_->download.isDownloading);
  EXPECT_FALSE(bg_->StartCheckBackgroundUpdate("2"));  // the paused routine still owns the lists
  // The transfer may now complete while the pass is paused and nobody collects it.
  server_.Release();
  // Until the held file has arrived and a step now would find it stalled.
  const std::shared_ptr<ResourceWebRequester> held = bg_->download.downloadingRequest.front();
  // The field named timeout is used as a point in time: the age is now minus it. Both conditions
  // are needed, a finished transfer and an age above 1.5 s, so that the resumed pass meets a
  // request that is done and looks stalled at once.
  ASSERT_TRUE(StepUntilReal(world_, [&] {
    return held->www && held->www->isDone() &&
           engine::Time::realtimeSinceStartup() - held->timeout > bg_->download.Time_OUT;
  }));
  // Neither ended nor finished, and the held transfer didn't count as stalled.
  EXPECT_FALSE(Finished());
  EXPECT_TRUE(launcher_.Calls().empty());
  EXPECT_EQ(bg_->download.downloadingRequest.size(), 1u);

  bg_->resume();
  EXPECT_TRUE(bg_->download.isDownloading);
  ASSERT_TRUE(StepUntilReal(world_, [&] { return Finished(); }));
  // One hit shows that the resumed pass took the bytes that had arrived during the pause and did
  // not throw them away and ask again.
  EXPECT_EQ(server_.Hits("v2/bg1"), 1);
  EXPECT_EQ(launcher_.Calls(), std::vector<std::string>{"BackgroundDownloadFinish:"});
}

TEST_F(AssetbundleBackgroundUpdaterTest, WithoutAServerAddressItWaitsForOne) {
  Setting::SetSERVER_RESOURCE_ADDR("");
  LogCapture log;
  ASSERT_TRUE(bg_->StartCheckBackgroundUpdate("2"));
  world_.StepFrames(30);
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_TRUE(log.Contains("Background download waits for the content server address"));
  EXPECT_FALSE(Finished());

  Setting::SetSERVER_RESOURCE_ADDR(server_.BaseUrl());
  // The waiting pass notices the new address by itself; no second start is needed.
  ASSERT_TRUE(StepUntilReal(world_, [&] { return Finished(); }));
  EXPECT_EQ(Installed("bg1"), Body("bg1"));
}

}  // namespace
