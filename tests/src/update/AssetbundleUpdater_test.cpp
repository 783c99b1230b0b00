// tolva-test: threads
#include "src/update/AssetbundleUpdater.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/UIPackage.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/DownloadItem.h"
#include "src/core/ChannelManager.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"
#include "src/platform/Md5.h"
#include "src/update/ResMapSignature.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/FaultyContentServer.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LauncherScript.h"
#include "tests/support/LogCapture.h"

namespace {

using tolva::test::BeginLines;

namespace fs = std::filesystem;
using AssetBundles::AssetBundleManager;
using engine::PlayerPrefs;
using engine::Ref;
using tolva::test::BundleFixture;
using tolva::test::FaultyContentServer;
using tolva::test::LauncherScript;
using tolva::test::LogCapture;
using tolva::test::StepUntilReal;
using Fault = FaultyContentServer::Fault;

// These texts have four parts joined by "|": title, message, button and the name by which the test
// answers the prompt. In the size prompt {0} is replaced by the size text. The name in the last
// part differs for the map prompt, which is why its answers use another word.
constexpr const char* kSizePrompt = "更新提示|本次更新需要下载{0}资源！|确定|IEnumerator";
constexpr const char* kDownloadRetry = "网络错误|游戏更新失败，请确认网络已经连接！|重试|IEnumerator";
constexpr const char* kVersionRetry = "网络错误|检测更新失败，请确认网络已经连接！|重试|IEnumerator";
constexpr const char* kMapRetry = "网络错误|获取1.0.1版本文件列表失败！|重试|IEnumeratorResMap";

// One launcher screen: the app at 1.0.0 (streaming folder), the content
// server at 1.0.1 (three of the four bundles and the manifest changed), the
// bundle manager initialised, a recording LauncherMain and an updater.
struct Scenario {
  // Sets up everything an update needs, in an order that matters: bundles on disk before the
  // server lists them, the server running before its address is read, the local map loaded before
  // the updater exists. With autoAnswer off, a prompt holds the update until the test calls
  // Answer. Checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor.
  explicit Scenario(bool autoAnswer = true) : launcher(autoAnswer) {
    // Both versions get the same bundle names. Three of them hold the version in their content and
    // so differ; the common bundle is the same in both and must not be fetched.
    for (BundleFixture* f : {&app, &next}) {
      const std::string v = f == &app ? "1.0.0" : "1.0.1";
      f->AddBundle("lua.launcher.assetbundle", {{"Lua/Launcher/LauncherMain.lua.bytes", "-- launcher " + v}});
      f->AddBundle("lua.assetbundle", {{"Lua/Main.lua.bytes", "-- main " + v}});
      f->AddBundle("ui.assetbundle", {{"UI/Title.txt", "title " + v}});
      f->AddBundle("common.assetbundle", {{"UI/Common.txt", "shared"}});
    }
    app.Install();
    app.WriteAll();
    next.WriteAll(ServerFolder());
    server.Put("version.txt", std::string("1.0.1"));
    server.PutFolder("v1.0.1/", ServerFolder());
    EXPECT_TRUE(server.Start());
    Setting::SetSERVER_RESOURCE_ADDR(server.BaseUrl());
    PlayerPrefs::Open(app.PersistentDataPath());
    engine::SceneManager::SetSceneList({{"Launch", "", R"({"objects": [{"name": "GameLaunch"}]})"}});

    // The channel manager is one instance for the whole process, and an update changes this value,
    // so it is set back for each scenario.
    GameChannel::ChannelManager::instance().appVersion = "1.0.0";
    bundles = AssetBundleManager::Instance();
    bundles->StartCoroutine(bundles->Initialize());
    // Initialize runs as a coroutine, so the world has to be stepped until the packaged map is
    // loaded.
    EXPECT_TRUE(StepUntilReal(world, [&] { return bundles->local_res_map.size() == 6; }));
    LuaManager::Instance();
    launcher.Install();
    NewUpdater();
  }
  // Runs before the members go: held transfers are released, and the space probe, the preferences
  // and the address, all static, are put back so that no test sees the settings of the one before.
  ~Scenario() {
    server.Release();
    DownloadPass::spaceProbe = &DownloadPass::FreeBytes;
    PlayerPrefs::Close();
    Setting::SetSERVER_RESOURCE_ADDR("");
  }

  // Also called by a test to stand for the next start of the app. The callbacks are set before
  // StartR, which already shows a text, and they append to this scenario's lists, so a second
  // updater adds to what the first one recorded.
  void NewUpdater() {
    Ref<engine::GameObject> go = engine::GameObject::Create("Launcher");
    updater = Ref<AssetbundleUpdater>(go->AddComponent<AssetbundleUpdater>());
    updater->SetDeleSetText([this](std::string t) { texts.push_back(std::move(t)); });
    updater->SetDeleSetPrg([this](float p) { progress.push_back(p); });
    updater->SetDeleSetVis([this](bool v) { visible.push_back(v); });
    updater->StartR();
    updater->set_serverResVersion("1.0.1");
  }

  std::string ServerFolder() const { return next.root() + "/www/v1.0.1"; }
  std::string ServerFile(const std::string& name) const { return BundleFixture::FileBytes(ServerFolder() + "/" + name); }
  // An absent file reads as "<missing>", which lets tests compare for absence as they do for
  // content.
  std::string Installed(const std::string& name) const { return BundleFixture::FileBytes(app.PersistentBundlePath(name)); }
  // An object of this name exists only in the launch scene registered above, so finding it means
  // that the scene was loaded.
  bool Restarted() const { return engine::GameObject::Find("GameLaunch") != nullptr; }
  // Prompts add up over a scenario, so the count is the total so far and not the number since the
  // last answer.
  bool Prompted(size_t count) const { return launcher.Prompts().size() >= count; }
  // The size prompt for the changed files of 1.0.1.
  std::string SizePrompt() const {
    int64_t bytes = 0;
    for (const char* name : {"lua.launcher.assetbundle", "lua.assetbundle", "ui.assetbundle", "Test"})
      bytes += static_cast<int64_t>(ServerFile(name).size());
    // The byte sum is divided, not the single sizes: four files of 900 bytes would give 3600 /
    // 1024 = 3K, where dividing each one first would give 0K.
    return engine::Format(kSizePrompt, AssetbundleUpdater::SizeText(static_cast<int32_t>(bytes / 1024)));
  }
  // Every file of the server folder that the persistent folder holds has the server's bytes.
  void ExpectNoDamagedFile() const {
    for (const auto& entry : fs::directory_iterator(app.PersistentBundlePath())) {
      const std::string name = entry.path().filename().string();
      // The installed version file is written on the device and has no counterpart in the server
      // folder.
      if (name == "res_version.bytes") continue;
      if (FileInstaller::IsPartFile(name)) continue;  // a partial transfer, kept for the resume
      EXPECT_EQ(Installed(name), ServerFile(name)) << name;
    }
  }

  // Declared first so that it is destroyed last, after the references, the server and the script
  // recorder that were used with it.
  engine::World world;
  BundleFixture app{"Test"};
  BundleFixture next{"Test"};
  FaultyContentServer server;
  LauncherScript launcher;
  AssetBundleManager* bundles = nullptr;
  Ref<AssetbundleUpdater> updater;
  std::vector<std::string> texts;
  std::vector<float> progress;
  std::vector<bool> visible;
};

// Holds no state; each test makes its own Scenario, and some make a fresh one per case so that
// nothing received in one case counts in the next.
class AssetbundleUpdaterTest : public ::testing::Test {};

TEST_F(AssetbundleUpdaterTest, FirstUpdateFetchesTheLauncherFirstInstallsTheVersionAndRestarts) {
  Scenario s;
  LogCapture log;
  EXPECT_EQ(s.texts, std::vector<std::string>{"正在检测资源更新..."});
  EXPECT_EQ(s.updater->appVersionPath, s.app.PersistentBundlePath("res_version.bytes"));
  EXPECT_TRUE(s.updater->isNeedUpdate());

  s.updater->GetTargetVersion("version.txt");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return !s.launcher.Calls().empty(); }));
  EXPECT_EQ(s.launcher.Calls(), std::vector<std::string>{"GetTargetVersionSuccess:1.0.1"});
  EXPECT_EQ(s.updater->serverResVersion(), "1.0.1");

  // Kept to compare with the environment after the restart, which has to be another one.
  LuaEnv* firstEnv = LuaManager::Instance()->GetLuaEnv();
  // A toolkit object and a UI package are put in place beforehand, so that the restart has
  // something to clear; the reference turns false once the panel is destroyed.
  Ref<engine::GObject> panel = engine::MakeRef<engine::GObject>();
  engine::GRoot::inst()->AddChild(panel.raw());
  engine::UIPackage::AddPackage("UI/Login");

  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));

  EXPECT_EQ(s.launcher.Prompts(), std::vector<std::string>{s.SizePrompt()});
  // Taken from the end of the list: the launcher bundle first, then the other priority names.
  EXPECT_EQ(BeginLines(log),
            (std::vector<std::string>{"lua.launcher.assetbundle", "lua.assetbundle", "Test", "ui.assetbundle"}));
  EXPECT_TRUE(log.Contains("4 resources to update..."));
  EXPECT_TRUE(log.Contains("Update use "));
  EXPECT_TRUE(log.Contains("UpdateFinish use "));
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();

  // Installed: the files, the map byte for byte, the version; nothing left recorded.
  s.ExpectNoDamagedFile();
  for (const char* name : {"lua.launcher.assetbundle", "lua.assetbundle", "ui.assetbundle", "Test"})
    EXPECT_EQ(s.Installed(name), s.ServerFile(name)) << name;
  // The unchanged bundle stays in the packaged folder and gets no copy among the downloads.
  EXPECT_EQ(s.Installed("common.assetbundle"), "<missing>");
  EXPECT_EQ(s.Installed("res_map.txt"), s.ServerFile("res_map.txt"));
  EXPECT_EQ(s.Installed("res_version.bytes"), "1.0.1");
  // The default "unset" tells an emptied record, which is expected, from a missing key.
  EXPECT_EQ(PlayerPrefs::GetString("localversion_map", "unset"), "");
  EXPECT_EQ(GameChannel::ChannelManager::instance().appVersion, "1.0.1");

  // Restarted: the manager reads the new map, a new Lua environment, the UI emptied, the launch scene again.
  ResMap serverMap;
  ASSERT_TRUE(DownloadItem::ParseResMap(s.ServerFile("res_map.txt"), serverMap));
  EXPECT_EQ(s.bundles->local_res_map.Find("ui.assetbundle")->md5, serverMap.Find("ui.assetbundle")->md5);
  EXPECT_NE(LuaManager::Instance()->GetLuaEnv(), firstEnv);
  EXPECT_FALSE(panel);
  EXPECT_EQ(engine::GRoot::inst()->numChildren(), 0);
  EXPECT_TRUE(engine::UIPackage::GetPackages().empty());
  // The launcher screen is still there when the new scene's object first appears; it takes one
  // more frame to go.
  s.world.Step();
  EXPECT_FALSE(s.updater);  // the launcher screen went with the scene

  // What the launcher screen showed.
  ASSERT_GE(s.texts.size(), 4u);
  EXPECT_EQ(s.texts[1], "正在更新资源...");
  EXPECT_EQ(s.texts.back(), "正在准备资源...");
  const std::string& lastProgress = s.texts[s.texts.size() - 2];
  // A search from the back limited to position 0 is a test for the beginning of the string. The
  // sizes in the middle depend on the bundles and are not checked.
  EXPECT_EQ(lastProgress.rfind("正在更新资源", 0), 0u) << lastProgress;
  EXPECT_NE(lastProgress.find("M)     文件数量(4/4)"), std::string::npos) << lastProgress;
  EXPECT_EQ(s.progress.front(), 0.0f);
  EXPECT_EQ(s.progress.back(), 1.0f);
  EXPECT_EQ(s.visible, std::vector<bool>{true});
}

TEST_F(AssetbundleUpdaterTest, TheLauncherScriptDrivesItThroughItsExportedMembers) {
  Scenario s;
  // The version callback is defined after the fetch is started, which works because the answer
  // arrives in a later frame. It then starts the update itself, so the script alone carries it
  // from the version to the restart. The updater made by the scenario stays idle here, and the
  // single size prompt at the end confirms that.
  LuaCallResult r = LuaManager::Instance()->luaEnv->DoString(R"(
    local u = engine.GameObject("ScriptLauncher"):AddComponent(AssetbundleUpdater)
    assert(engine.GameObject.Find("ScriptLauncher"):GetComponent(AssetbundleUpdater) == u)
    texts = {}
    u:SetDeleSetText(function(t) texts[#texts + 1] = t end)
    u.cbSetPrg = function(p) lastProgress = p end
    u:SetDeleSetVis(nil)
    u:StartR()
    assert(texts[1] == "正在检测资源更新...", texts[1])
    assert(u:isNeedUpdate() == true)
    assert(AssetbundleUpdater.MAX_DOWNLOAD_NUM == 5 and u.Time_OUT == 20)
    u.serverResVersion = "0"
    assert(u.serverResVersion == "0")
    u:GetTargetVersion("version.txt")
    function LauncherMain.GetTargetVersionSuccess(v)
      assert(u.serverResVersion == v)
      u:StartCheckUpdate()
    end
  )", "launcher");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  EXPECT_EQ(s.Installed("res_version.bytes"), "1.0.1");
  EXPECT_EQ(s.launcher.Prompts(), std::vector<std::string>{s.SizePrompt()});
}

TEST_F(AssetbundleUpdaterTest, NothingToDownloadFinishesWithoutRestart) {
  Scenario s;
  // The server offers exactly the packaged files as version 1.0.0, so the comparison of the maps
  // finds no difference.
  s.server.PutFolder("v1.0.0/", s.app.StreamingBundlePath());
  s.updater->set_serverResVersion("1.0.0");
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return !s.launcher.Calls().empty(); }));
  EXPECT_EQ(s.launcher.Calls(), std::vector<std::string>{"UpdateFinish:false"});
  EXPECT_TRUE(s.launcher.Prompts().empty());
  // Even with nothing to fetch, the version and the map are written, so that the next start finds
  // them in the persistent folder.
  EXPECT_EQ(s.Installed("res_version.bytes"), "1.0.0");
  EXPECT_EQ(s.Installed("res_map.txt"), BundleFixture::FileBytes(s.app.StreamingBundlePath("res_map.txt")));
  s.world.StepFrames(3);
  EXPECT_FALSE(s.Restarted());
  EXPECT_TRUE(s.updater);
  EXPECT_EQ(s.updater->totalFileNum, 0);

  // The next start finds the map and the version in place: it writes
  // neither again (a rewrite would replace the files, and sync them).
  struct stat mapBefore {}, versionBefore {};
  ASSERT_EQ(::stat(s.app.PersistentBundlePath("res_map.txt").c_str(), &mapBefore), 0);
  ASSERT_EQ(::stat(s.app.PersistentBundlePath("res_version.bytes").c_str(), &versionBefore), 0);
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.launcher.Calls().size() == 2; }));
  EXPECT_EQ(s.launcher.Calls().back(), "UpdateFinish:false");
  struct stat mapAfter {}, versionAfter {};
  ASSERT_EQ(::stat(s.app.PersistentBundlePath("res_map.txt").c_str(), &mapAfter), 0);
  ASSERT_EQ(::stat(s.app.PersistentBundlePath("res_version.bytes").c_str(), &versionAfter), 0);
  // A file that is replaced by renaming a new one over it gets another inode, so an equal number
  // means that the file was left alone. Comparing the content could not show this, since it would
  // be the same either way.
  EXPECT_EQ(mapAfter.st_ino, mapBefore.st_ino);
  EXPECT_EQ(versionAfter.st_ino, versionBefore.st_ino);
  EXPECT_EQ(s.Installed("res_version.bytes"), "1.0.0");
}

TEST_F(AssetbundleUpdaterTest, FailedFetchesAskToRetryAndServerTextsReachTheScriptAsValues) {
  Scenario s(false);
  // The fault uses up the first request; the text put in below, with its white space, answers the
  // second one.
  s.server.FailNext("version.txt", Fault::ServerError);
  s.server.Put("version.txt", std::string(" 1.0.1\r\n"));

  s.updater->GetTargetVersion("version.txt");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  EXPECT_EQ(s.launcher.Prompts(), std::vector<std::string>{kVersionRetry});
  s.world.StepFrames(5);
  EXPECT_EQ(s.server.Hits("version.txt"), 1);  // waits for the answer
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return !s.launcher.Calls().empty(); }));
  // Surrounding white space is no part of the version.
  EXPECT_EQ(s.launcher.Calls(), std::vector<std::string>{"GetTargetVersionSuccess:1.0.1"});
  EXPECT_EQ(s.updater->serverResVersion(), "1.0.1");

  // A version the script set names no server folder: the map prompt shows it
  // as text, with its line end made harmless.
  const std::string hostile = "1');Injected=true;--\n";
  s.updater->set_serverResVersion(hostile);
  LogCapture log;
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
  EXPECT_EQ(s.launcher.Prompts()[1], "网络错误|获取1');Injected=true;--?版本文件列表失败！|重试|IEnumeratorResMap");
  EXPECT_TRUE(LuaManager::Instance()->luaEnv->GetGlobal("Injected").IsNil());
  for (const std::string& e : log.Errors()) EXPECT_EQ(e.find("SafeDoString Error"), std::string::npos) << e;

  // Answered once, the fetch repeats; with the right version it goes on.
  s.updater->set_serverResVersion("1.0.1");
  s.launcher.Answer("IEnumeratorResMap");
  // The restart needs the size prompt answered as well, and from here on that happens by itself.
  s.launcher.SetAutoAnswer(true);
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  EXPECT_EQ(s.launcher.Prompts().back(), s.SizePrompt());
}

// What is no version is a failed version fetch: the retry prompt, and the
// retry asks the server again. Neither a prompt nor a log line carries more
// than an excerpt of what the server said.
TEST_F(AssetbundleUpdaterTest, AVersionFileThatHoldsNoVersionIsAFailedFetch) {
  // The bodies cover wrong characters, wrong shape and wrong length. The one with the NUL needs
  // its length of 6 given, since a string made from the bare literal would stop after "1.0".
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"HTML page", "<html><body>502 Bad Gateway</body></html>"},
      {"NUL bytes", std::string("1.0\0.1", 6)},
      {"ten megabytes", std::string(10 * 1024 * 1024, '9')},
      {"empty", ""},
      {"doubled dot", "1..1"},
      {"words", "1.0.1 beta"},
      {"quote", "1.0.1'"},
      {"too long", "1" + std::string(40, '0')},
  };
  Scenario s(false);
  LogCapture log;
  // One scenario serves all the cases, so prompts, calls and hits are compared with running
  // totals. Each case adds two hits, a refused body and a good one, which makes 16 after the eight
  // cases.
  size_t prompts = 0;
  size_t calls = 0;
  int hits = 0;
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    s.server.Put("version.txt", body);
    s.updater->GetTargetVersion("version.txt");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(prompts + 1); }));
    EXPECT_EQ(s.launcher.Prompts().back(), kVersionRetry);
    EXPECT_EQ(s.launcher.Calls().size(), calls);
    EXPECT_EQ(s.server.Hits("version.txt"), ++hits);
    // The answer fetches again; the server has been mended meanwhile.
    s.server.Put("version.txt", std::string("1.0.2"));
    s.launcher.Answer("IEnumerator");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.launcher.Calls().size() > calls; }));
    EXPECT_EQ(s.launcher.Calls().back(), "GetTargetVersionSuccess:1.0.2");
    EXPECT_EQ(s.server.Hits("version.txt"), ++hits);
    prompts = s.launcher.Prompts().size();
    calls = s.launcher.Calls().size();
  }
  // The limit would be broken at once if the ten megabyte body, or a large part of it, were copied
  // into a message.
  for (const std::string& text : log.Texts(engine::LogType::Log)) EXPECT_LT(text.size(), 300u) << text.substr(0, 80);
  for (const std::string& text : log.Errors()) EXPECT_LT(text.size(), 300u) << text.substr(0, 80);
}
// The version and map fetches have the stall rule of the transfers: a server
// that accepts and never answers ends in the retry prompt, and so does a map
// that never ends.
TEST_F(AssetbundleUpdaterTest, StalledOrEndlessVersionAndMapFetchesEndInTheirRetryPrompts) {
  Scenario s(false);
  // Shortens the stall limit from its default of 20 s, since the test has to wait it out for each
  // silent or held fetch.
  s.updater->download.Time_OUT = 0.5f;
  s.server.FailNext("version.txt", Fault::Silent);
  s.updater->GetTargetVersion("version.txt");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  EXPECT_EQ(s.launcher.Prompts()[0], kVersionRetry);
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return !s.launcher.Calls().empty(); }));
  EXPECT_EQ(s.launcher.Calls(), std::vector<std::string>{"GetTargetVersionSuccess:1.0.1"});

  const std::string map = "v1.0.1/res_map.txt";
  for (Fault fault : {Fault::Hold, Fault::Silent, Fault::Endless}) {
    s.server.FailNext(map, fault);
    const size_t before = s.launcher.Prompts().size();
    // Only the version prompt has been shown in the first round, so the update is started there.
    // In the later rounds it is waiting at the map prompt, and the answer itself sends the next
    // request, which is why the fault is set before it.
    if (before == 1) s.updater->StartCheckUpdate();
    else s.launcher.Answer("IEnumeratorResMap");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(before + 1); }));
    EXPECT_EQ(s.launcher.Prompts().back(), kMapRetry);
    EXPECT_TRUE(s.bundles->host_res_map.empty());
  }
  s.launcher.Answer("IEnumeratorResMap");
  // The five prompts are one for the version, three for the map faults and then the size prompt.
  // The map was asked for four times, three times in vain.
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(5); }));
  EXPECT_EQ(s.launcher.Prompts().back(), s.SizePrompt());
  EXPECT_EQ(s.server.Hits(map), 4);
}

// A map that is no map (it breaks the format, lists no file, or has a line
// whose md5 can't be checked) is a failed map fetch: the retry prompt, nothing
// of it kept or installed, and a retry once the server is mended goes on.
TEST_F(AssetbundleUpdaterTest, AMapThatIsNoMapIsAFailedFetchAndNothingIsInstalled) {
  // Has the length and the digits of a real md5, so a line that carries it is refused for the
  // fault its case names and not for its digest.
  const std::string digest(32, 'a');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"HTML page", "<!DOCTYPE html>\n<html><body><h1>Not here</h1></body></html>\n"},
      {"empty body", ""},
      {"name twice", "a.txt," + digest + ",1\na.txt," + digest + ",1\n"},
      {"size out of form", "a.txt," + digest + ",many\n"},
      {"negative size", "a.txt," + digest + ",-1\n"},
      {"md5 not a digest", "a.txt,abc,1\nb.txt," + digest + ",1\n"},
      {"empty md5", "b.txt," + digest + ",1\na.txt,,1\n"},
  };
  for (const auto& [what, body] : cases) {
    SCOPED_TRACE(what);
    Scenario s(false);
    // Read before the server's copy is replaced below, to be put back for the retry.
    const std::string good = s.ServerFile("res_map.txt");
    s.server.Put("v1.0.1/res_map.txt", body);
    s.updater->StartCheckUpdate();
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
    EXPECT_EQ(s.launcher.Prompts()[0], kMapRetry);
    // The update has to stand still at the prompt; a few frames would show a late call or an
    // install.
    s.world.StepFrames(3);
    EXPECT_TRUE(s.launcher.Calls().empty());
    EXPECT_TRUE(s.bundles->host_res_map.empty());
    EXPECT_TRUE(s.updater->host_map.empty());
    EXPECT_EQ(s.Installed("res_version.bytes"), "<missing>");
    // Together with the version file above this shows that a refused map leaves the device as it
    // was, so the next start compares with the packaged files again.
    EXPECT_EQ(s.Installed("res_map.txt"), "<missing>");
    EXPECT_EQ(GameChannel::ChannelManager::instance().appVersion, "1.0.0");

    s.server.Put("v1.0.1/res_map.txt", good);
    s.launcher.Answer("IEnumeratorResMap");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
    EXPECT_EQ(s.launcher.Prompts()[1], s.SizePrompt());
  }
}

TEST_F(AssetbundleUpdaterTest, ServerFaultsEndInTheRetryPromptAndNoDamagedFileIsInstalled) {
  // Three kinds of failure are mixed here: the server refuses, the transfer breaks off or hangs,
  // or it ends normally with bytes that do not match the md5. All must lead to the same prompt.
  const std::vector<std::pair<const char*, Fault>> cases = {
      {"404", Fault::NotFound},         {"500", Fault::ServerError}, {"dropped connection", Fault::Drop},
      {"truncated body", Fault::Truncate}, {"wrong bytes", Fault::WrongBytes}, {"stalled transfer", Fault::Stall},
  };
  for (const auto& [what, fault] : cases) {
    SCOPED_TRACE(what);
    Scenario s(false);
    s.server.FailNext("v1.0.1/ui.assetbundle", fault);
    // Matters for the stalled transfer, which ends through this limit and not through an answer
    // from the server.
    s.updater->download.Time_OUT = 0.5f;
    s.updater->StartCheckUpdate();
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
    s.launcher.Answer("IEnumerator");

    // Held at the retry prompt: the others are in and recorded, the failed one is neither.
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
    EXPECT_EQ(s.launcher.Prompts()[1], kDownloadRetry);
    EXPECT_EQ(s.Installed("ui.assetbundle"), "<missing>");
    const std::string recorded = PlayerPrefs::GetString("localversion_map");
    EXPECT_EQ(recorded.find("ui.assetbundle"), std::string::npos);
    // The comma belongs to the search: an entry is written as name,md5, so this matches the
    // entry's name up to its end.
    EXPECT_NE(recorded.find("lua.launcher.assetbundle,"), std::string::npos);
    s.ExpectNoDamagedFile();

    s.launcher.Answer("IEnumerator");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
    EXPECT_EQ(s.launcher.Prompts().size(), 2u);
    // Only the failed bundle is asked for a second time; the others were recorded when they came
    // in and are left out of the retry.
    EXPECT_EQ(s.server.Hits("v1.0.1/ui.assetbundle"), 2);
    EXPECT_EQ(s.server.Hits("v1.0.1/lua.assetbundle"), 1);
    EXPECT_EQ(s.Installed("ui.assetbundle"), s.ServerFile("ui.assetbundle"));
    s.ExpectNoDamagedFile();
  }
}

TEST_F(AssetbundleUpdaterTest, AnInterruptedUpdateResumesWithoutFetchingRecordedFilesAgain) {
  Scenario s;
  // This bundle is the last in the fetch order, and holding it lets the three others finish first.
  s.server.FailNext("v1.0.1/ui.assetbundle", Fault::Hold);
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.updater->download.DownLoadedList.size() == 3; }));
  // The launcher screen goes away mid-transfer, as with a killed process.
  engine::Object::DestroyImmediate(s.updater->gameObject());
  s.server.Release();
  // The version is written at the end of an update, so one that was cut off still counts as not
  // installed.
  EXPECT_EQ(s.Installed("res_version.bytes"), "<missing>");

  // A repeated name in the record is read as its latest entry.
  PlayerPrefs::SetString("localversion_map", "ui.assetbundle,stale|" + PlayerPrefs::GetString("localversion_map"));
  // Begins after the first pass, so the begin lines seen below belong to the second one.
  LogCapture log;
  s.NewUpdater();
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  EXPECT_EQ(BeginLines(log), std::vector<std::string>{"ui.assetbundle"});
  EXPECT_TRUE(log.Contains("1 resources to update..."));
  for (const char* name : {"lua.launcher.assetbundle", "lua.assetbundle", "Test"})
    EXPECT_EQ(s.server.Hits(std::string("v1.0.1/") + name), 1) << name;
  // One hit from the transfer that was cut off and one from the new updater.
  EXPECT_EQ(s.server.Hits("v1.0.1/ui.assetbundle"), 2);
  s.ExpectNoDamagedFile();
  EXPECT_EQ(s.Installed("res_version.bytes"), "1.0.1");
}

TEST_F(AssetbundleUpdaterTest, ASignedMapIsAcceptedOnlyWithItsSignatureWhenTheAppCarriesTheKey) {
  // Two pairs are made: the app gets the first public key, and the second private key stands for a
  // signer it does not know.
  std::string privatePem, publicPem, otherPrivate, otherPublic;
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(privatePem, publicPem));
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(otherPrivate, otherPublic));
  enum class Sig { None, Right, OtherKey, Garbage, MapOnly, OlderVersion };
  // One row names what the server offers, whether the app carries the key, and the version said to
  // be installed. The default of 1.0.0 is below the served 1.0.1, so only the rows about the
  // version rule have to set it.
  struct Case {
    const char* what;
    bool key;
    Sig sig;
    bool accepted;
    std::string installed = "1.0.0";
  };
  const std::vector<Case> cases = {
      {"no key, no signature", false, Sig::None, true},
      {"right signature", true, Sig::Right, true},
      {"missing signature", true, Sig::None, false},
      {"signed with another key", true, Sig::OtherKey, false},
      {"garbage signature", true, Sig::Garbage, false},
      {"signature of the map without its version", true, Sig::MapOnly, false},
      // A rollback: the older version's map with its own signature, served as 1.0.1.
      {"an older version's map and signature", true, Sig::OlderVersion, false},
      {"older than the installed version", true, Sig::Right, false, "1.0.2"},
      {"the installed version itself", true, Sig::Right, true, "1.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s(false);
    // Comes after the constructor, which puts 1.0.0 there.
    GameChannel::ChannelManager::instance().appVersion = c.installed;
    const std::string mapText = s.ServerFile("res_map.txt");
    const std::vector<uint8_t> map(mapText.begin(), mapText.end());
    const std::string oldText = BundleFixture::FileBytes(s.app.StreamingBundlePath("res_map.txt"));
    const std::vector<uint8_t> oldMap(oldText.begin(), oldText.end());
    // The key counts when it lies in the packaged folder, which comes with the app and is not
    // written by updates.
    if (c.key) BundleFixture::WriteFile(s.app.StreamingBundlePath(ResMapSignature::kPublicKeyFile), publicPem);
    // A key in the persistent folder counts for nothing.
    if (!c.key) BundleFixture::WriteFile(s.app.PersistentBundlePath(ResMapSignature::kPublicKeyFile), publicPem);
    const std::string sigPath = "v1.0.1/res_map.txt.sig";
    // The version is part of what SignMap signs, so the signature holds for this map as 1.0.1 and
    // for no other version. The row that signs the map's bytes alone has to be refused for this
    // reason.
    if (c.sig == Sig::Right) s.server.Put(sigPath, ResMapSignature::SignMap("1.0.1", map, privatePem));
    if (c.sig == Sig::OtherKey) s.server.Put(sigPath, ResMapSignature::SignMap("1.0.1", map, otherPrivate));
    if (c.sig == Sig::Garbage) s.server.Put(sigPath, std::string(64, 'x'));
    if (c.sig == Sig::MapOnly) s.server.Put(sigPath, ResMapSignature::Sign(map, privatePem));
    // Map and signature fit each other here, but they were made for 1.0.0 while the server offers
    // them as 1.0.1. Only the signed version can reveal it.
    if (c.sig == Sig::OlderVersion) {
      s.server.Put("v1.0.1/res_map.txt", oldText);
      s.server.Put(sigPath, ResMapSignature::SignMap("1.0.0", oldMap, privatePem));
    }

    s.updater->StartCheckUpdate();
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
    if (c.accepted) {
      EXPECT_EQ(s.launcher.Prompts()[0], s.SizePrompt());
      // Without a key there is nothing to check against, so the signature is not even asked for.
      EXPECT_EQ(s.server.Hits(sigPath), c.key ? 1 : 0);
      continue;
    }
    EXPECT_EQ(s.launcher.Prompts()[0], kMapRetry);
    EXPECT_TRUE(s.bundles->host_res_map.empty());
    // Signed properly, with an older version installed, the next try goes through.
    GameChannel::ChannelManager::instance().appVersion = "1.0.0";
    // Puts back the map that the older-version row had replaced; the version reset above is needed
    // by the row that claims 1.0.2 as installed. Every refused row carries the key, so this retry
    // goes through the signature check too.
    s.server.Put("v1.0.1/res_map.txt", mapText);
    s.server.Put(sigPath, ResMapSignature::SignMap("1.0.1", map, privatePem));
    s.launcher.Answer("IEnumeratorResMap");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
    EXPECT_EQ(s.launcher.Prompts()[1], s.SizePrompt());
  }
}

// Too little room for the files is told as such before anything is fetched,
// with one error line, not as a network failure; once there is room the
// retry completes.
TEST_F(AssetbundleUpdaterTest, TooLittleRoomIsToldBeforeAnythingIsFetched) {
  Scenario s(false);
  // Reports 1000 free bytes whatever the folder, which is less than this update asks for, without
  // having to fill a disk.
  DownloadPass::spaceProbe = [](const std::string&) -> std::optional<uint64_t> { return 1000; };
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  // Begins after the size prompt, so the single error line counted below comes from the download
  // pass itself.
  LogCapture log;
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
  EXPECT_EQ(s.launcher.Prompts()[1], std::string("更新失败|") + DownloadPass::kStorageFullText + "|重试|IEnumerator");
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0].rfind("Not enough storage for the update: 1000 bytes free in ", 0), 0u) << log.Errors()[0];
  EXPECT_TRUE(BeginLines(log).empty());
  EXPECT_EQ(s.server.Hits("v1.0.1/ui.assetbundle"), 0);

  // The room is measured again on each try, so giving the real probe back before the answer is
  // enough for the retry to go on.
  DownloadPass::spaceProbe = &DownloadPass::FreeBytes;
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  s.ExpectNoDamagedFile();
  EXPECT_EQ(s.Installed("ui.assetbundle"), s.ServerFile("ui.assetbundle"));
}

// A file that arrived checked but could not be installed (its place is
// taken) is a failed download; the retry installs it from its partial file
// without fetching it again.
TEST_F(AssetbundleUpdaterTest, AFileThatCouldNotBeInstalledIsInstalledByTheRetryWithoutFetchingAgain) {
  Scenario s(false);
  // Writing a file below the bundle's own path turns that path into a folder that is not empty,
  // and a downloaded file cannot be moved over it.
  for (const char* name : {"ui.assetbundle", "Test"})
    BundleFixture::WriteFile(s.app.PersistentBundlePath(name) + "/inside", "x");
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
  EXPECT_EQ(s.launcher.Prompts()[1], kDownloadRetry);
  const std::string recorded = PlayerPrefs::GetString("localversion_map");
  EXPECT_EQ(recorded.find("ui.assetbundle"), std::string::npos);
  // A file that was installed next to the blocked ones is recorded as usual; one failure does not
  // undo the rest.
  EXPECT_NE(recorded.find("lua.assetbundle,"), std::string::npos);

  for (const char* name : {"ui.assetbundle", "Test"}) fs::remove_all(s.app.PersistentBundlePath(name));
  LogCapture log;
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  // No transfer begins in the retry: the complete partial files are checked and moved into place,
  // so each bundle stays at one hit.
  EXPECT_TRUE(BeginLines(log).empty());
  for (const char* name : {"lua.launcher.assetbundle", "lua.assetbundle", "ui.assetbundle", "Test"})
    EXPECT_EQ(s.server.Hits(std::string("v1.0.1/") + name), 1) << name;
  s.ExpectNoDamagedFile();
  EXPECT_EQ(s.Installed("ui.assetbundle"), s.ServerFile("ui.assetbundle"));
}

// A small file system (a tmpfs, where this test may mount one) as the
// persistent bundle folder: too little room before the pass gives the storage
// prompt and one line; a write that runs out of room mid-pass does the same;
// once there is room the update completes.
TEST_F(AssetbundleUpdaterTest, AFullSmallFileSystemGivesThePromptAndTheLineAndCompletesOnceThereIsRoom) {
  Scenario s(false);
  const std::string folder = s.app.PersistentBundlePath();
  fs::create_directories(folder);
  // Mounting needs rights that a normal test run may lack, and then the test is skipped rather
  // than failed.
  if (::mount("tolva-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs on " << folder << " here (" << std::strerror(errno)
                 << "); the full-disk paths are covered with a stand-in free-space probe elsewhere";
  // Unmounts on each way out, also when an ASSERT returns early. It is declared after the scenario
  // and so runs before the scenario's folders are cleaned up. MNT_DETACH lets the unmount succeed
  // even while a file on it is open.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{folder};
  const std::string storagePrompt = std::string("更新失败|") + DownloadPass::kStorageFullText + "|重试|IEnumerator";

  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  {
    // Limited to this block, so the lines of this try are not counted again in the next one.
    LogCapture log;
    s.launcher.Answer("IEnumerator");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
    EXPECT_EQ(s.launcher.Prompts()[1], storagePrompt);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("Not enough storage for the update: ", 0), 0u) << log.Errors()[0];
    EXPECT_TRUE(BeginLines(log).empty());
  }
  {
    // The check passes (the probe says there is room), but the writes can't all fit in one page.
    ASSERT_EQ(::mount("tolva-test", folder.c_str(), "tmpfs", MS_REMOUNT, "size=4k"), 0) << std::strerror(errno);
    // Claims 2^40 bytes, so the check before the pass lets it through and the failure has to come
    // from a write.
    DownloadPass::spaceProbe = [](const std::string&) -> std::optional<uint64_t> { return 1ull << 40; };
    LogCapture log;
    s.launcher.Answer("IEnumerator");
    ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(3); }));
    EXPECT_EQ(s.launcher.Prompts()[2], storagePrompt);
    // Copied once, so that begin and end below belong to the same vector.
    const std::vector<std::string> errors = log.Errors();
    // Several files can run out of room in one pass, yet a single line must report it.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.rfind("Storage is full: ", 0) == 0; }),
              1)
        << (errors.empty() ? "" : errors[0]);
  }
  // A remount changes the size and keeps what is already on the file system, so the retry can
  // build on the files that made it.
  ASSERT_EQ(::mount("tolva-test", folder.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0) << std::strerror(errno);
  DownloadPass::spaceProbe = &DownloadPass::FreeBytes;
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  // The size prompt and the two storage prompts; the last try needed none.
  EXPECT_EQ(s.launcher.Prompts().size(), 3u);
  s.ExpectNoDamagedFile();
  for (const char* name : {"lua.launcher.assetbundle", "lua.assetbundle", "ui.assetbundle", "Test"})
    EXPECT_EQ(s.Installed(name), s.ServerFile(name)) << name;
}

TEST_F(AssetbundleUpdaterTest, WithoutAServerAddressThePassEndsInTheRetryPrompt) {
  Scenario s(false);
  s.updater->StartCheckUpdate();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(1); }));
  // Taken away only after the size prompt, when the map has been fetched, so it is the download
  // pass and not the map fetch that meets the empty address.
  Setting::SetSERVER_RESOURCE_ADDR("");
  LogCapture log;
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Prompted(2); }));
  EXPECT_EQ(s.launcher.Prompts()[1], kDownloadRetry);
  // One line for the whole pass, not one for each of the four files.
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"You should set download url first!!!"});

  Setting::SetSERVER_RESOURCE_ADDR(s.server.BaseUrl());
  s.launcher.Answer("IEnumerator");
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  s.ExpectNoDamagedFile();
}

TEST_F(AssetbundleUpdaterTest, ClearingForgetsEveryDownloadAndRestarts) {
  Scenario s;
  // Leaves traces of both kinds of download, the ordinary and the background one, so that each has
  // something to be cleared.
  BundleFixture::WriteFile(s.app.PersistentBundlePath("ui.assetbundle"), "downloaded");
  PlayerPrefs::SetString("localversion_map", "ui.assetbundle,x");
  PlayerPrefs::SetString("backgroundlocalversion_map", "sound.assetbundle,y");
  PlayerPrefs::SetInt("backgroundDownloaded", 0);
  LuaEnv* firstEnv = LuaManager::Instance()->GetLuaEnv();

  s.updater->clearAssetBundles();
  ASSERT_TRUE(StepUntilReal(s.world, [&] { return s.Restarted(); }));
  EXPECT_FALSE(fs::exists(s.app.PersistentBundlePath()));
  EXPECT_EQ(PlayerPrefs::GetString("localversion_map", "unset"), "");
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundlocalversion_map"));
  // Was 0 before the call. With the value 1 the background files count as done, so the next update
  // lists them with the ordinary ones.
  EXPECT_EQ(PlayerPrefs::GetInt("backgroundDownloaded"), 1);
  EXPECT_NE(LuaManager::Instance()->GetLuaEnv(), firstEnv);
  // Rebuilt from the packaged files alone.
  EXPECT_EQ(s.bundles->local_res_map.size(), 6u);
}

TEST_F(AssetbundleUpdaterTest, TheListSkipsFilesTheDeviceHasOrReceivedAndPutsPriorityNamesLast) {
  struct Case {
    const char* what;
    int backgroundDownloaded;
    std::string received;  // "localversion_map"
    std::vector<std::string> expected;
  };
  const std::string server =
      "a,1,10\nlua.launcher.assetbundle,2,10\nb,3,10\nsame,4,10\nTest,5,10\nbg,6,10,1\nbg3,7,10,3\n"
      "lua.assetbundle,8,10\nc,9,10\n";
  // In the second row b has the server's md5 in the record and drops out, c has an old one and
  // stays, and a drops out because its later entry, 1, counts. The file named same is left out in
  // each row, as the device has it with an equal md5. Files with a flag other than 0 wait until
  // the background download is done. The launcher stands last because the list is fetched from its
  // end.
  const std::vector<Case> cases = {
      {"first update", 0, "", {"a", "b", "c", "Test", "lua.assetbundle", "lua.launcher.assetbundle"}},
      {"received with the server md5", 0, "b,3|c,old|a,old|a,1", {"c", "Test", "lua.assetbundle", "lua.launcher.assetbundle"}},
      {"background done", 1, "", {"a", "b", "bg", "bg3", "c", "Test", "lua.assetbundle", "lua.launcher.assetbundle"}},
  };
  Scenario s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both maps are filled anew for each row, so no row depends on what the one before left in
    // them.
    ASSERT_TRUE(DownloadItem::ParseResMap(server, s.bundles->host_res_map));
    ASSERT_TRUE(DownloadItem::ParseResMap("same,4,10\nb,other,10\n", s.bundles->local_res_map));
    PlayerPrefs::SetInt("backgroundDownloaded", c.backgroundDownloaded);
    PlayerPrefs::SetString("localversion_map", c.received);
    s.updater->download.needDownloadList.clear();
    s.updater->BuildDownloadList();
    EXPECT_EQ(s.updater->download.needDownloadList, c.expected);
    EXPECT_EQ(s.updater->totalFileNum, static_cast<int32_t>(c.expected.size()));
    // The record is kept as it was read, old and repeated entries included; only the list is
    // worked out from it.
    EXPECT_EQ(s.updater->download.pref_str, c.received);
  }
}

TEST_F(AssetbundleUpdaterTest, SizeAndProgressTexts) {
  // Below 1024 kilobytes the number is shown whole, from there on in megabytes with one decimal:
  // 1280 / 1024 = 1.25 shows as 1.3M and 10239 / 1024 = 9.999 as 10.0M.
  const std::vector<std::pair<int32_t, std::string>> sizes = {
      {0, "0K"}, {512, "512K"}, {1023, "1023K"}, {1024, "1.0M"}, {1280, "1.3M"}, {1536, "1.5M"}, {10239, "10.0M"},
      {46080, "45.0M"}};
  for (const auto& [kilobytes, text] : sizes) EXPECT_EQ(AssetbundleUpdater::SizeText(kilobytes), text) << kilobytes;

  engine::World world;
  AssetbundleUpdater* updater = engine::GameObject::Create("Launcher")->AddComponent<AssetbundleUpdater>();
  ResMap& host = AssetBundleManager::Instance()->host_res_map;
  // Sizes are given in bytes and counted in whole kilobytes per file: 1500 bytes count as 1, while
  // three such files together make 4500 / 1024 = 4, the total used in the last rows.
  ASSERT_TRUE(DownloadItem::ParseResMap("big,m," + std::to_string(12595 * 1024) + "\nmb,m," +
                                            std::to_string(12288 * 1024) + "\ntiny,m,100\nk1,m,1500\nk2,m,1500\nk3,m,1500\n",
                                        host));
  struct Case {
    std::vector<std::string> done;
    std::vector<std::string> queued;
    int32_t downloadSize;
    int32_t total;
    std::string text;
  };
  // In the first row 12595 / 34100 = 36.9, shown as 37%. Megabytes are rounded up to one decimal,
  // so 34100 / 1024 = 33.30 shows as 33.4M and 4 kilobytes as 0.1M, and a whole number has no
  // decimal. With a total of 0 the percentage cannot be divided out: it is 0 while a file is
  // queued and 100 once all are in.
  const std::vector<Case> cases = {
      {{"big"}, {"x"}, 34100, 17, "正在更新资源37%(12.3M/33.4M)     文件数量(1/17)"},
      {{"big"}, {}, 12595, 1, "正在更新资源100%(12.3M/12.3M)     文件数量(1/1)"},
      {{"mb"}, {"x"}, 24576, 3, "正在更新资源50%(12M/24M)     文件数量(1/3)"},
      {{}, {"tiny"}, 0, 1, "正在更新资源0%(0M/0M)     文件数量(0/1)"},
      {{"tiny"}, {}, 0, 1, "正在更新资源100%(0M/0M)     文件数量(1/1)"},
      // Every file in: 100%, though the files' whole kilobytes (3 x 1) fall short of the total (4);
      // the total is never shown below the count.
      {{"k1", "k2", "k3"}, {}, 4, 3, "正在更新资源100%(0.1M/0.1M)     文件数量(3/3)"},
      {{"k1", "k2"}, {"k3"}, 4, 3, "正在更新资源50%(0.1M/0.1M)     文件数量(2/3)"},
  };
  for (const Case& c : cases) {
    // The pass's fields are set by hand, so the text can be checked without a server or a running
    // download.
    updater->download.DownLoadedList = c.done;
    updater->download.needDownloadList = c.queued;
    updater->download.downloadSize = c.downloadSize;
    updater->totalFileNum = c.total;
    EXPECT_EQ(updater->ProgressText(), c.text);
  }
}

}  // namespace
