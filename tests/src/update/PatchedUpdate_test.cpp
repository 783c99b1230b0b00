// tolva-test: threads
// The foreground update fetching patches instead of whole files: the bytes
// fetched, the fallbacks to the whole file, the signed index and the states
// a killed process leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/DownloadItem.h"
#include "src/core/ChannelManager.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"
#include "src/platform/BinaryPatch.h"
#include "src/platform/Md5.h"
#include "src/update/AssetbundleUpdater.h"
#include "src/update/PatchIndex.h"
#include "src/update/ResMapSignature.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/FaultyContentServer.h"
#include "tests/support/LauncherScript.h"
#include "tests/support/LogCapture.h"

namespace patched_update_test {

namespace fs = std::filesystem;
using AssetBundles::AssetBundleManager;
using engine::PlayerPrefs;
using engine::Ref;
using tolva::test::BundleFixture;
using tolva::test::FaultyContentServer;
using tolva::test::LauncherScript;
using tolva::test::LogCapture;
using tolva::test::StepUntilReal;
using Bytes = std::vector<uint8_t>;

// A script of about 60 KiB; `version` changes one line of it.
std::string PatchedScript(const std::string& version) {
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    text += "local value" + std::to_string(i) + " = compute(" + std::to_string(i * 31 % 977) + ")\n";
    if (i == 700) text += "local greeting = 'hello from " + version + "'\n";
  }
  return text;
}

// Every line logged, for a failure's message.
std::string AllLines(const LogCapture& log) {
  std::string out;
  for (const auto& m : log.Messages()) out += m.condition + "\n";
  return out;
}

// The files that differ between the two versions. common.assetbundle is left out because both
// fixtures give it the same text, so it gets no patch.
const std::vector<std::string> kChanged = {"lua.launcher.assetbundle", "lua.assetbundle", "ui.assetbundle", "Test"};

// The app at 1.0.0 in its streaming folder, the server at 1.0.1 with a
// patch from 1.0.0 for every changed file, a recording launcher.
struct PatchScenario {
  PatchScenario() {
    // Both fixtures get the same bundles, and only the version inside the scripts differs, which
    // keeps the patches small.
    for (BundleFixture* f : {&app, &next}) {
      const std::string v = f == &app ? "1.0.0" : "1.0.1";
      f->AddBundle("lua.launcher.assetbundle", {{"Lua/Launcher/LauncherMain.lua.bytes", PatchedScript(v)}});
      f->AddBundle("lua.assetbundle", {{"Lua/Main.lua.bytes", PatchedScript("main " + v)}});
      f->AddBundle("ui.assetbundle", {{"UI/Title.txt", PatchedScript("title " + v)}});
      f->AddBundle("common.assetbundle", {{"UI/Common.txt", "shared"}});
    }
    app.Install();
    app.WriteAll();
    // Written into the folder that is published below as v1.0.1/, so ServerFile reads the very
    // bytes the server offers.
    next.WriteAll(ServerFolder());
    for (const std::string& name : kChanged) {
      const Bytes base = FileOf(app.StreamingBundlePath(name));
      const Bytes target = FileOf(ServerFolder() + "/" + name);
      const std::string baseMd5 = Md5::Get(base);
      // The size is 0 only until the patch exists; it is filled in below, before the item enters
      // the index.
      PatchItem item{name, baseMd5, PatchIndex::PatchFileName(name, baseMd5), 0, Md5::Get(target)};
      patches[name] = BinaryPatch::Create(base, target, 19);
      item.patchSize = static_cast<int32_t>(patches[name].size());
      index.items.push_back(item);
    }
    server.Put("version.txt", std::string("1.0.1"));
    server.PutFolder("v1.0.1/", ServerFolder());
    for (const PatchItem& item : index.items) server.Put("v1.0.1/" + item.patchFile, patches[item.name]);
    server.Put("v1.0.1/patches.txt", index.Text());
    EXPECT_TRUE(server.Start());
    Setting::SetSERVER_RESOURCE_ADDR(server.BaseUrl());
    PlayerPrefs::Open(app.PersistentDataPath());
    // GameLaunch exists only in this scene, so finding the object later proves that the update
    // ended with a restart.
    engine::SceneManager::SetSceneList({{"Launch", "", R"({"objects": [{"name": "GameLaunch"}]})"}});
    GameChannel::ChannelManager::instance().appVersion = "1.0.0";
    bundles = AssetBundleManager::Instance();
    bundles->StartCoroutine(bundles->Initialize());
    // Initialize is a coroutine and advances only while the world is stepped. The updater must not
    // start before the local map is filled, since that map tells it what the device has.
    EXPECT_TRUE(StepUntilReal(world, [&] { return bundles->local_res_map.size() == 6; }));
    LuaManager::Instance();
    launcher.Install();
    Ref<engine::GameObject> go = engine::GameObject::Create("Launcher");
    updater = Ref<AssetbundleUpdater>(go->AddComponent<AssetbundleUpdater>());
    updater->StartR();
    updater->set_serverResVersion("1.0.1");
  }
  // The preferences and the resource address are static and outlive the scenario. Tests build
  // several scenarios in a row, so each must leave them ready for the next.
  ~PatchScenario() {
    server.Release();
    PlayerPrefs::Close();
    Setting::SetSERVER_RESOURCE_ADDR("");
  }

  static Bytes FileOf(const std::string& path) {
    const std::string text = BundleFixture::FileBytes(path);
    return Bytes(text.begin(), text.end());
  }
  std::string ServerFolder() const { return next.root() + "/www/v1.0.1"; }
  std::string ServerFile(const std::string& name) const { return BundleFixture::FileBytes(ServerFolder() + "/" + name); }
  std::string Installed(const std::string& name) const { return BundleFixture::FileBytes(app.PersistentBundlePath(name)); }
  // Find's result is dereferenced unchecked, so the name must be in kChanged and the streaming
  // copy must still be the one the index was built from. The reference points into index.items and
  // sees later changes to the entry.
  const PatchItem& Item(const std::string& name) const { return *index.Find(name, Md5::Get(FileOf(app.StreamingBundlePath(name)))); }
  bool Restarted() const { return engine::GameObject::Find("GameLaunch") != nullptr; }
  // The division drops the remainder before the text is made: 5000 bytes are passed on as 4. The
  // expected prompt therefore matches only if the updater rounds the same way.
  std::string SizePromptFor(int64_t bytes) const {
    return engine::Format("更新提示|本次更新需要下载{0}资源！|确定|IEnumerator",
                          AssetbundleUpdater::SizeText(static_cast<int32_t>(bytes / 1024)));
  }
  int64_t WholeBytes() const {
    int64_t bytes = 0;
    for (const std::string& name : kChanged) bytes += static_cast<int64_t>(ServerFile(name).size());
    return bytes;
  }
  // Compares bytes rather than digests, then checks that the bundle folder holds no partial file
  // at its top level.
  void ExpectExactFiles() const {
    for (const std::string& name : kChanged) EXPECT_EQ(Installed(name), ServerFile(name)) << name;
    EXPECT_EQ(Installed("res_map.txt"), ServerFile("res_map.txt"));
    for (const auto& entry : fs::directory_iterator(app.PersistentBundlePath()))
      EXPECT_FALSE(FileInstaller::IsPartFile(entry.path().filename().string())) << entry.path();
  }
  // Returns false if the restart is not seen before StepUntilReal gives up, so callers assert the
  // result before they look at any file.
  bool Update() {
    updater->StartCheckUpdate();
    return StepUntilReal(world, [&] { return Restarted(); });
  }

  // Members are destroyed in reverse order, so the world outlives the fixtures, the server and the
  // updater reference declared after it.
  engine::World world;
  BundleFixture app{"Test"};
  BundleFixture next{"Test"};
  std::map<std::string, Bytes> patches;
  PatchIndex index;
  FaultyContentServer server;
  LauncherScript launcher;
  AssetBundleManager* bundles = nullptr;
  Ref<AssetbundleUpdater> updater;
};

TEST(PatchedUpdate, FetchesPatchesInsteadOfWholeFilesAndInstallsTheExactBytes) {
  PatchScenario s;
  // Starts after the scenario is built, so messages logged during setup don't count in the checks
  // below.
  LogCapture log;
  ASSERT_TRUE(s.Update());
  int64_t patchBytes = 0;
  for (const PatchItem& item : s.index.items) {
    // One request for the patch and none for the whole file shows that the patch was used at the
    // first try.
    EXPECT_EQ(s.server.Hits("v1.0.1/" + item.patchFile), 1) << item.name;
    EXPECT_EQ(s.server.Hits("v1.0.1/" + item.name), 0) << item.name;
    patchBytes += item.patchSize;
  }
  // The prompt tells the bytes fetched: the patches, a small part of the files.
  EXPECT_LT(patchBytes * 10, s.WholeBytes());
  EXPECT_EQ(s.launcher.Prompts(), std::vector<std::string>{s.SizePromptFor(patchBytes)});
  s.ExpectExactFiles();
  // front() on an empty list would be invalid, but the streamed message is evaluated only when the
  // expectation fails, and then there is an error to show.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  EXPECT_FALSE(log.Contains("not used"));
}

TEST(PatchedUpdate, EveryFailedPatchFallsBackToTheWholeFileWithOneLine) {
  enum class Harm { WrongBase, Damaged, OtherResult, Missing, Truncated };
  struct Case {
    const char* what;
    Harm harm;
  };
  for (const Case& c : {Case{"the installed copy is not the base", Harm::WrongBase},
                        Case{"a damaged patch", Harm::Damaged},
                        Case{"a patch that makes other bytes", Harm::OtherResult},
                        Case{"a missing patch", Harm::Missing},
                        Case{"a patch cut short", Harm::Truncated}}) {
    SCOPED_TRACE(c.what);
    PatchScenario s;
    const std::string name = "lua.assetbundle";
    const PatchItem& item = s.Item(name);
    const std::string path = "v1.0.1/" + item.patchFile;
    // A copy, so damaging it leaves the scenario's own patch as it was.
    Bytes patch = s.patches[name];
    switch (c.harm) {
      case Harm::WrongBase: {
        // The device map still names the base, the bytes on disk are others.
        std::string other = BundleFixture::FileBytes(s.app.StreamingBundlePath(name));
        other[other.size() / 2] ^= 0x20;
        // Goes to the persistent folder, where updates are installed. The streaming copy stays
        // intact, so Item and the index still agree on the base.
        BundleFixture::WriteFile(s.app.PersistentBundlePath(name), Bytes(other.begin(), other.end()));
        break;
      }
      case Harm::Damaged:
        // The length stays the same and still matches the index, so the damage has to be noticed
        // while the patch is applied or its result is checked.
        patch[patch.size() / 2] ^= 0x10;
        s.server.Put(path, patch);
        break;
      case Harm::OtherResult: {
        // A sound patch, listed with its size, that makes other bytes than the map's.
        Bytes wrong = PatchScenario::FileOf(s.ServerFolder() + "/" + name);
        // One changed byte gives a file of the same size with another md5. The index is published
        // again with this patch's size, so neither size check can refuse it and only the digest of
        // the result can.
        wrong[100] ^= 1;
        const Bytes made = BinaryPatch::Create(PatchScenario::FileOf(s.app.StreamingBundlePath(name)), wrong, 19);
        for (PatchItem& listed : s.index.items)
          if (listed.name == name) listed.patchSize = static_cast<int32_t>(made.size());
        s.server.Put("v1.0.1/patches.txt", s.index.Text());
        s.server.Put(path, made);
        break;
      }
      case Harm::Missing:
        // The index still lists the patch, so the updater plans for it and learns only from the
        // failed request that it is gone.
        s.server.Remove(path);
        break;
      case Harm::Truncated:
        // Only the transfer is cut short; the patch stored on the server stays complete.
        s.server.FailNext(path, FaultyContentServer::Fault::Truncate);
        break;
    }
    LogCapture log;
    ASSERT_TRUE(s.Update()) << AllLines(log);
    EXPECT_EQ(s.server.Hits("v1.0.1/" + name), 1);  // fetched whole, once
    EXPECT_EQ(s.server.Hits("v1.0.1/ui.assetbundle"), 0);  // the others still came as patches
    s.ExpectExactFiles();
    int fallbacks = 0;
    // The message occurs with and without quotes around the name. Both forms are counted together,
    // so a failure reported in each form would give 2 and fail the test.
    for (const std::string& line : log.Texts(engine::LogType::Log))
      if (line.find("Patch of \"lua.assetbundle\" not used") != std::string::npos ||
          line.find("Patch of lua.assetbundle not used") != std::string::npos)
        ++fallbacks;
    EXPECT_EQ(fallbacks, 1);
    // No retry prompt: the fallback happened inside the pass.
    EXPECT_EQ(s.launcher.Prompts().size(), 1u);
  }
}

TEST(PatchedUpdate, ASignedMapNeedsASignedIndexAndAnUnusableIndexMeansWholeFiles) {
  std::string privatePem, publicPem;
  // One key pair serves the four cases; only the index and its signature vary between them.
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(privatePem, publicPem));
  enum class Index { Signed, Unsigned, SignedForAnotherVersion, Garbage };
  for (Index kind : {Index::Signed, Index::Unsigned, Index::SignedForAnotherVersion, Index::Garbage}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PatchScenario s;
    const std::string mapText = s.ServerFile("res_map.txt");
    // Puts the public key where the app looks for it. The map below is signed correctly in each
    // case, so only the index can be refused.
    BundleFixture::WriteFile(s.app.StreamingBundlePath(ResMapSignature::kPublicKeyFile),
                             Bytes(publicPem.begin(), publicPem.end()));
    s.server.Put("v1.0.1/res_map.txt.sig",
                 ResMapSignature::SignMap("1.0.1", Bytes(mapText.begin(), mapText.end()), privatePem));
    const std::string text = s.index.Text();
    const Bytes indexBytes(text.begin(), text.end());
    if (kind == Index::Signed)
      s.server.Put("v1.0.1/patches.txt.sig", ResMapSignature::SignPatchIndex("1.0.1", indexBytes, privatePem));
    // The bytes and the key are right, but the signature was made for 1.0.0. It must not pass for
    // 1.0.1, or an index from one release could be used with another.
    if (kind == Index::SignedForAnotherVersion)
      s.server.Put("v1.0.1/patches.txt.sig", ResMapSignature::SignPatchIndex("1.0.0", indexBytes, privatePem));
    if (kind == Index::Garbage) {
      s.server.Put("v1.0.1/patches.txt", std::string("not,an,index\n"));
      // The signature covers exactly the text published above, so it passes and the refusal must
      // come from parsing: the line has three fields instead of five. The byte list must be kept
      // equal to that text.
      s.server.Put("v1.0.1/patches.txt.sig",
                   ResMapSignature::SignPatchIndex("1.0.1", Bytes{'n', 'o', 't', ',', 'a', 'n', ',', 'i', 'n', 'd', 'e',
                                                                  'x', '\n'},
                                                   privatePem));
    }
    LogCapture log;
    ASSERT_TRUE(s.Update());
    s.ExpectExactFiles();
    const bool used = kind == Index::Signed;
    for (const std::string& name : kChanged) EXPECT_EQ(s.server.Hits("v1.0.1/" + name), used ? 0 : 1) << name;
    // An unusable index costs one error line but does not stop the update, which fetches each
    // changed file whole.
    EXPECT_EQ(log.Errors().size(), used ? 0u : 1u);
  }
}

// The states a process killed while a patch was applied leaves behind: the
// patch received whole with half a rebuilt file in the writer's temporary,
// and a rebuilt file installed but not yet recorded.
TEST(PatchedUpdate, AKilledApplyResumesWithoutFetchingAgain) {
  {
    PatchScenario s;
    const std::string name = "lua.assetbundle";
    const std::string target = s.app.PersistentBundlePath(name);
    ResMap serverMap;
    ASSERT_TRUE(DownloadItem::ParseResMap(s.ServerFile("res_map.txt"), serverMap));
    // The partial patch is named after the md5 of the file it makes, not of the patch itself, so
    // the digest is taken from the server's map.
    const std::string md5 = serverMap.Find(name)->md5;
    // The patch is complete on disk, so the updater should go straight to applying it, with no
    // request for the patch or the whole file.
    BundleFixture::WriteFile(FileInstaller::PartPath(target + ".patch", md5), s.patches[name]);
    const std::string half = s.ServerFile(name).substr(0, 100);
    // A leftover of 100 bytes under a temporary name. It must be removed and not taken for a
    // finished file, which the last check of this block confirms.
    BundleFixture::WriteFile(s.app.PersistentBundlePath(".lua.assetbundle.0badf00d.tmp"), Bytes(half.begin(), half.end()));
    ASSERT_TRUE(s.Update());
    EXPECT_EQ(s.server.Hits("v1.0.1/" + s.Item(name).patchFile), 0);
    EXPECT_EQ(s.server.Hits("v1.0.1/" + name), 0);
    s.ExpectExactFiles();
    EXPECT_FALSE(fs::exists(s.app.PersistentBundlePath(".lua.assetbundle.0badf00d.tmp")));
  }
  {
    PatchScenario s;
    const std::string name = "ui.assetbundle";
    const std::string rebuilt = s.ServerFile(name);
    // The new bytes are written directly, so no record of the install exists. Only a look at the
    // file itself can show that it is already up to date.
    BundleFixture::WriteFile(s.app.PersistentBundlePath(name), Bytes(rebuilt.begin(), rebuilt.end()));
    ASSERT_TRUE(s.Update());
    EXPECT_EQ(s.server.Hits("v1.0.1/" + name), 0);  // the installed copy already was the new file
    s.ExpectExactFiles();
  }
}

}  // namespace
