// tolva-test: threads
// The asset system end to end: content packed by the real `tolva pack`, loaded
// by the bundle manager from the app folder, then an update of two files
// fetched over HTTP from the real `tolva serve` into the persistent folder,
// where the persistent copies win over the packaged ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/TextAsset.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/ResMap.h"
#include "src/core/Setting.h"
#include "src/platform/GameUtility.h"
#include "src/platform/PackTool.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerSteps.h"

extern char** environ;

namespace {

using AssetBundles::AssetBundleManager;
using Clock = std::chrono::steady_clock;
using engine::Object;
using engine::Ref;
using tolva::test::LogCapture;
using tolva::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The real tolva program as a child process.
class Tolva : public tolva::test::ChildProcess {
 public:
  explicit Tolva(std::vector<std::string> args) : ChildProcess(TOLVA_BINARY, std::move(args)) {}
};


std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
std::string ReadText(const std::string& path) {
  std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit mono PCM WAV file.
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, uint32_t rate = 8000) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
  u32(36 + dataSize);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  u32(dataSize);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

std::string TextOf(const Ref<Object>& asset) {
  Ref<engine::TextAsset> t = asset.As<engine::TextAsset>();
  return t ? t->text() : "<no text asset>";
}
// The samples of a clip, or of a sound file decoded the way the engine decodes it.
std::vector<float> SamplesOf(const Ref<Object>& asset) {
  Ref<engine::AudioClip> clip = asset.As<engine::AudioClip>();
  return clip ? clip->data() : std::vector<float>{};
}
std::vector<float> SamplesOf(const std::vector<uint8_t>& file) {
  std::string error;
  Ref<engine::AudioClip> clip = engine::AudioClip::Decode(file, "source", error);
  EXPECT_TRUE(clip) << error;
  return clip ? clip->data() : std::vector<float>{};
}

ResMap ParseResMap(const std::string& text) {
  ResMap map;
  EXPECT_TRUE(DownloadItem::ParseResMap(text, map));
  return map;
}

const std::string kNotes = "Config/notes.txt";    // its own scrambled bundle
const std::string kReadme = "Config/readme.txt";  // scrambled, never changed
const std::string kClick = "Sound/click.wav";     // the "_uc_" bundle
const std::string kNotesBundle = "config.notes_txt.assetbundle";
const std::string kReadmeBundle = "config.assetbundle";
const std::string kClickBundle = "sound_uc_.assetbundle";

// Drives a fresh world whose app folder is APP's StreamingAssets and whose
// persistent folder starts empty.
class AssetsEndToEnd : public ::testing::Test {
 protected:
  void TearDown() override {
    Setting::SetSERVER_RESOURCE_ADDR("");
    AssetBundleManager::SetManifestBundleName("");
  }

  std::string Package(const std::string& rel) const { return dir_.Path("content/Assets/AssetsPackage/" + rel); }

  void Pack(const std::string& out, const std::string& version) {
    Tolva pack({"pack", dir_.Path("content"), "--out", out, "--server-out", dir_.Path("www"), "--version", version});
    ASSERT_EQ(pack.Run(), 0) << pack.output();
  }

  // Frames, with a little real time for the web worker, until `done`; bounded.
  bool StepUntil(const std::function<bool()>& done) {
    return tolva::test::StepUntilWithWorker(world_, done, 10000);
  }
  bool Run(engine::Routine routine) {
    engine::Coroutine c = manager_->StartCoroutine(std::move(routine));
    return StepUntil([&] { return c.finished(); });
  }
  // One asset by package path through the manager's callback.
  Ref<Object> Load(const std::string& packagePath) {
    bool called = false;
    Ref<Object> asset;
    auto loader = manager_->LoadAssetAsyncWithCallBack(packagePath, nullptr, [&](Ref<Object> a) {
      called = true;
      asset = std::move(a);
    });
    EXPECT_TRUE(loader) << packagePath;
    if (!loader) return nullptr;
    EXPECT_TRUE(StepUntil([&] { return called; })) << packagePath;
    loader->Dispose();
    return asset;
  }
  // A file of the update, fetched from the server as the manager downloads it.
  std::vector<uint8_t> Download(const std::string& name) {
    auto request = name.ends_with(".assetbundle") ? manager_->DownloadAssetBundleAsync(name)
                                                  : manager_->DownloadAssetFileAsync(name);
    EXPECT_TRUE(request) << name;
    if (!request) return {};
    EXPECT_TRUE(StepUntil([&] { return request->IsDone(); })) << name;
    EXPECT_EQ(request->error(), "") << name;
    std::vector<uint8_t> bytes = request->bytes();
    request->Dispose();
    return bytes;
  }

  TempDir dir_{"tolva-assets-e2e"};
  engine::World world_;
  AssetBundleManager* manager_ = nullptr;
};

TEST_F(AssetsEndToEnd, PackedContentLoadsAndAnUpdateFromTheServerWinsFromThePersistentFolder) {
  const std::string app = dir_.Path("app"), www = dir_.Path("www");
  const std::string bundles = app + "/StreamingAssets/AssetBundles";
  LogCapture log;

  // 1. Version 1.0.0 into APP and WWW; 1.0.1, with one text and one "_uc_"
  //    asset changed, into the same WWW (its app folder is thrown away).
  fs::copy(std::string(TOLVA_SOURCE_DIR) + "/tests/fixtures/content", dir_.Path("content"),
           fs::copy_options::recursive);
  const std::string notes100 = ReadText(Package(kNotes)), readme = ReadText(Package(kReadme));
  const std::vector<uint8_t> click100 = ReadBytes(Package(kClick));
  ASSERT_NO_FATAL_FAILURE(Pack(app, "1.0.0"));
  const std::string notes101 = "Notes of the test content, second edition.\n";
  const std::vector<uint8_t> click101 = Wav({0, 12000, -12000, 24000, -24000, 0, 300, -300, 5});
  dir_.Write("content/Assets/AssetsPackage/" + kNotes, notes101);
  WriteBytes(Package(kClick), click101);
  ASSERT_NO_FATAL_FAILURE(Pack(dir_.Path("app-1.0.1"), "1.0.1"));
  ASSERT_EQ(ReadText(www + "/version.txt"), "1.0.1");
  ASSERT_NE(SamplesOf(click100), SamplesOf(click101));

  // The packed text bundles are scrambled and the "_uc_" one is not.
  auto isPlainBundle = [](const std::vector<uint8_t>& b) {
    return b.size() >= 8 && std::memcmp(b.data(), "TOLVABND", 8) == 0;
  };
  std::vector<uint8_t> notesFile = ReadBytes(bundles + "/" + kNotesBundle);
  EXPECT_FALSE(isPlainBundle(notesFile));
  EXPECT_TRUE(isPlainBundle(PackTool::SimpleEncrypt(notesFile)));
  EXPECT_TRUE(isPlainBundle(ReadBytes(bundles + "/" + kClickBundle)));

  // 2. Serve WWW.
  Tolva serve({"serve", www, "--port", "0"});
  const std::regex listening("Serving .* on (http://127\\.0\\.0\\.1:[0-9]+/)\n");
  std::smatch m;
  std::string out = serve.ReadUntil([&](const std::string& s) { return std::regex_search(s, listening); }, 20s);
  ASSERT_TRUE(std::regex_search(out, m, listening)) << out;
  const std::string server = m[1].str();

  // 3. A fresh client on APP at 1.0.0.
  engine::Application::SetStreamingAssetsPath(app + "/StreamingAssets");
  fs::create_directories(dir_.Path("persistent"));
  engine::Application::SetPersistentDataPath(dir_.Path("persistent"));
  const std::string packageName = ReadText(bundles + "/package_name.bytes");
  ASSERT_EQ(packageName, "Test");
  AssetBundleManager::SetManifestBundleName(packageName);
  manager_ = AssetBundleManager::Instance();
  ASSERT_TRUE(Run(manager_->Initialize()));
  ASSERT_TRUE(manager_->curManifest() && manager_->curManifest()->assetbundleManifest());
  for (const std::string& name : {kNotesBundle, kReadmeBundle, kClickBundle})
    EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(name), bundles + "/" + name);
  EXPECT_EQ(TextOf(Load(kNotes)), notes100);
  EXPECT_EQ(TextOf(Load(kReadme)), readme);
  EXPECT_EQ(SamplesOf(Load(kClick)), SamplesOf(click100));
  const engine::Hash128 notesHash100 = manager_->curManifest()->GetAssetBundleHash(kNotesBundle);

  // 4. The files of 1.0.1 that differ from what the app holds, as the server
  //    lists them, fetched through the manager and stored as received.
  Setting::SetSERVER_RESOURCE_ADDR(server + "v1.0.1/");
  const std::vector<uint8_t> resMap101 = Download("res_map.txt");
  ASSERT_EQ(resMap101, ReadBytes(www + "/v1.0.1/res_map.txt"));
  const ResMap installed = ParseResMap(ReadText(bundles + "/res_map.txt"));
  const ResMap offered = ParseResMap(std::string(resMap101.begin(), resMap101.end()));
  std::vector<std::string> changed;
  for (const DownloadItem& item : offered) {
    const DownloadItem* have = installed.Find(item.name);
    if (!have || have->md5 != item.md5) changed.push_back(item.name);
  }
  for (const std::string& name : {kNotesBundle, kClickBundle, packageName})
    EXPECT_NE(std::find(changed.begin(), changed.end(), name), changed.end()) << name;
  EXPECT_EQ(std::find(changed.begin(), changed.end(), kReadmeBundle), changed.end());
  for (const std::string& name : changed) {
    std::vector<uint8_t> bytes = Download(name);
    EXPECT_EQ(bytes, ReadBytes(www + "/v1.0.1/" + name)) << name;
    ASSERT_TRUE(GameUtility::SafeWriteAllBytes(AssetBundleUtility::GetPersistentDataPath(name), bytes)) << name;
  }
  // The map goes last, as the updater writes it once every file is in place.
  ASSERT_TRUE(GameUtility::SafeWriteAllBytes(AssetBundleUtility::GetPersistentDataPath("res_map.txt"), resMap101));
  EXPECT_FALSE(isPlainBundle(ReadBytes(AssetBundleUtility::GetPersistentDataPath(kNotesBundle))));

  // 5. Start again: the changed bundles now come from the persistent folder,
  //    the unchanged one still from the app.
  ASSERT_TRUE(Run(manager_->Cleanup()));
  ASSERT_TRUE(Run(manager_->Initialize()));
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(kNotesBundle),
            "file://" + dir_.Path("persistent/AssetBundles/") + kNotesBundle);
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(kClickBundle),
            "file://" + dir_.Path("persistent/AssetBundles/") + kClickBundle);
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl(kReadmeBundle), bundles + "/" + kReadmeBundle);
  EXPECT_NE(manager_->curManifest()->GetAssetBundleHash(kNotesBundle), notesHash100);
  ASSERT_TRUE(manager_->local_res_map.Find(kNotesBundle));
  EXPECT_EQ(manager_->local_res_map.Find(kNotesBundle)->md5, offered.Find(kNotesBundle)->md5);
  EXPECT_EQ(TextOf(Load(kNotes)), notes101);
  EXPECT_EQ(TextOf(Load(kReadme)), readme);
  EXPECT_EQ(SamplesOf(Load(kClick)), SamplesOf(click101));

  EXPECT_EQ(log.Errors(), std::vector<std::string>{});

  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(20s), 0);
}

}  // namespace
