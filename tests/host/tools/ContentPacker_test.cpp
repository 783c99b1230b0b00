#include "host/tools/ContentPacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <sys/stat.h>

#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/Hash128.h"
#include "engine/world/World.h"
#include "src/assets/AssetsPathMapping.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/Manifest.h"
#include "src/assets/ResMap.h"
#include "src/core/Logger.h"
#include "src/platform/Md5.h"
#include "src/platform/PackTool.h"
#include "src/platform/BinaryPatch.h"
#include "src/update/PatchIndex.h"
#include "src/update/ResMapSignature.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using engine::AssetBundle;
using engine::Ref;
using tolva::test::LogCapture;
using tolva::test::TempDir;
using List = std::vector<std::string>;

namespace {

constexpr std::string_view kKey = "k3y-for-test";
const std::string kFixture = std::string(TOLVA_SOURCE_DIR) + "/tests/fixtures/content";

// Every file and folder below `root` (hidden ones too, so leftovers show), by
// relative path; folders end in "/".
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_directory()) {
      out[fs::relative(e.path(), root).generic_string() + "/"] = "";
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out[fs::relative(e.path(), root).generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return out;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ContentPackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    ASSERT_TRUE(PackTool::SetKey(kKey));
    fs::copy(kFixture, content(), fs::copy_options::recursive);
  }
  void TearDown() override {
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
  }

  std::string content() const { return dir_.Path("content"); }
  std::string app() const { return dir_.Path("app"); }
  std::string www() const { return dir_.Path("www"); }
  std::string bundleFolder() const { return app() + "/StreamingAssets/AssetBundles"; }

  ContentPacker::Options Options(std::string version = "1.0.0") const {
    ContentPacker::Options o;
    o.contentDir = content();
    o.appDir = app();
    o.serverDir = www();
    o.version = std::move(version);
    return o;
  }
  ContentPacker Pack(std::string version = "1.0.0") {
    ContentPacker packer(Options(std::move(version)));
    EXPECT_TRUE(packer.Pack()) << packer.error();
    return packer;
  }
  void WriteContent(const std::string& rel, const std::string& text) { dir_.Write("content/" + rel, text); }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A bundle of the app as the engine receives it (unscrambled).
  Ref<AssetBundle> LoadBundle(const std::string& name) {
    Bytes bytes = AsBytes(Read(bundleFolder() + "/" + name));
    if (name.ends_with(".assetbundle") && name.find("_uc_") == std::string::npos) PackTool::SimpleEncrypt(bytes);
    return AssetBundle::LoadFromMemory(std::move(bytes), name);
  }

  TempDir dir_{"tolva-pack"};
  engine::World world_;
};

TEST_F(ContentPackerTest, BundlesFoldersByTheNameRuleAndFollowsPackJson) {
  ContentPacker packer = Pack();
  // Folders by default; Config/notes.txt taken out alone, Sound renamed, by pack.json.
  EXPECT_EQ(
      packer.result().bundles,
      (List{"assetsmap_bytes.assetbundle", "config.assetbundle", "config.notes_txt.assetbundle", "lua.assetbundle",
            "lua.launcher.assetbundle", "sound_uc_.assetbundle", "ui.assetbundle", "ui.prefab.assetbundle"}));
  const std::map<std::string, List> expected = {
      {"config.assetbundle", {"Assets/AssetsPackage/Config/readme.txt"}},
      {"config.notes_txt.assetbundle", {"Assets/AssetsPackage/Config/notes.txt"}},
      {"lua.assetbundle", {"Assets/AssetsPackage/Lua/Main.lua.bytes"}},
      {"lua.launcher.assetbundle", {"Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua.bytes"}},
      {"sound_uc_.assetbundle", {"Assets/AssetsPackage/Sound/click.wav"}},
      {"ui.assetbundle", {"Assets/AssetsPackage/UI/Login.png", "Assets/AssetsPackage/UI/Login.sprite"}},
      {"ui.prefab.assetbundle", {"Assets/AssetsPackage/UI/Prefab/UIRoot.prefab"}},
      {"assetsmap_bytes.assetbundle", {"Assets/AssetsPackage/AssetsMap.bytes"}},
  };
  AssetsPathMapping map;
  {
    auto mapBundle = LoadBundle(map.AssetbundleName());
    ASSERT_TRUE(mapBundle);
    auto text = mapBundle->LoadAsset<engine::TextAsset>(map.AssetName());
    ASSERT_TRUE(text);
    ASSERT_TRUE(map.Initialize(text->text()));
  }
  for (const auto& [name, paths] : expected) {
    auto bundle = LoadBundle(name);
    ASSERT_TRUE(bundle) << name;
    EXPECT_EQ(bundle->GetAllAssetNames(), paths) << name;
    for (const auto& path : paths) {
      EXPECT_TRUE(bundle->LoadAsset(path)) << path;
      // The path map sends every packed asset to its bundle.
      EXPECT_EQ(map.GetAssetBundleName(path.substr(std::string("Assets/AssetsPackage/").size())), name) << path;
    }
  }
  // The Lua rule: module "Launcher.LauncherMain" is the text of LauncherMain.lua.
  auto launcher = LoadBundle("lua.launcher.assetbundle")
                      ->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua.bytes");
  ASSERT_TRUE(launcher);
  EXPECT_EQ(launcher->text(), Read(content() + "/Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua"));
  // Types by extension; the sprite's texture is the PNG of the same name.
  auto ui = LoadBundle("ui.assetbundle");
  auto sprite = ui->LoadAsset<engine::Sprite>("Assets/AssetsPackage/UI/Login.sprite");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect(), engine::Rect(0, 0, 2, 1));
  EXPECT_EQ(sprite->texture().raw(), ui->LoadAsset<engine::Texture2D>("Assets/AssetsPackage/UI/Login.png").raw());
  EXPECT_TRUE(
      LoadBundle("sound_uc_.assetbundle")->LoadAsset<engine::AudioClip>("Assets/AssetsPackage/Sound/click.wav"));
  EXPECT_TRUE(LoadBundle("ui.prefab.assetbundle")
                  ->LoadAsset<engine::GameObjectTemplate>("Assets/AssetsPackage/UI/Prefab/UIRoot.prefab"));
}

TEST_F(ContentPackerTest, ResMapDescribesEveryStoredFileAndTheServerGetsTheSameBytes) {
  ContentPacker packer = Pack("1.0.0");
  ResMap resMap;
  ASSERT_TRUE(DownloadItem::ParseResMap(Read(bundleFolder() + "/res_map.txt"), resMap));
  const auto files = Snapshot(bundleFolder());
  ASSERT_EQ(resMap.size() + 1, files.size());  // every file but the map itself
  for (const auto& [name, bytes] : files) {
    if (name == "res_map.txt") continue;
    const DownloadItem* item = resMap.Find(name);
    ASSERT_TRUE(item) << name;
    EXPECT_EQ(item->md5, Md5::Get(AsBytes(bytes))) << name;
    EXPECT_EQ(item->md5.size(), 32u);
    EXPECT_EQ(item->size, static_cast<int32_t>(bytes.size())) << name;
    EXPECT_EQ(item->flag, name == "sound_uc_.assetbundle" ? 1 : 0) << name;
  }
  EXPECT_EQ(files.at("package_name.bytes"), "Test");
  EXPECT_EQ(Read(app() + "/StreamingAssets/res_version.bytes"), "1.0.0");
  EXPECT_FALSE(files.count("res_version.bytes"));  // see ContentPacker.h: never shipped through updates
  EXPECT_EQ(files.at("assetbundls_size.bytes").substr(0, 5), "Test,");
  EXPECT_EQ(Read(www() + "/version.txt"), "1.0.0");
  EXPECT_EQ(Snapshot(www() + "/v1.0.0"), files);

  // Scrambled with the key unless the name says "_uc_"; the manifest bundle is never scrambled.
  for (const std::string name : {"lua.assetbundle", "ui.assetbundle"}) {
    Bytes stored = AsBytes(files.at(name));
    LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(stored, name)) << name;
    EXPECT_TRUE(log.Contains("bad magic")) << name;
    PackTool::SimpleEncrypt(stored);
    EXPECT_TRUE(AssetBundle::LoadFromMemory(std::move(stored), name)) << name;
  }
  for (const std::string name : {"sound_uc_.assetbundle", "Test"})
    EXPECT_TRUE(AssetBundle::LoadFromMemory(AsBytes(files.at(name)), name)) << name;

  // The app can start: a scene list whose first scene holds GameLaunch.
  const std::string list = Read(app() + "/Scenes/scenes.json");
  EXPECT_NE(list.find("Launch.scene.json"), std::string::npos);
  EXPECT_NE(Read(app() + "/Scenes/Launch.scene.json").find("\"type\": \"GameLaunch\""), std::string::npos);
  EXPECT_EQ(Read(app() + "/Resources/readme.txt"), Read(content() + "/Resources/readme.txt"));
}

TEST_F(ContentPackerTest, ManifestListsEveryBundleWithItsHashAndDeclaredDependencies) {
  ContentPacker packer = Pack();
  Manifest::SetManifestBundleName("Test");
  Manifest manifest;
  ASSERT_TRUE(manifest.LoadFromAssetbundle(LoadBundle("Test")));
  EXPECT_EQ(manifest.GetAllAssetBundleNames(), packer.result().bundles);
  for (const auto& name : packer.result().bundles) {
    Bytes raw = AsBytes(Read(bundleFolder() + "/" + name));
    if (name.find("_uc_") == std::string::npos) PackTool::SimpleEncrypt(raw);
    EXPECT_EQ(manifest.GetAssetBundleHash(name), engine::Hash128::Compute(raw)) << name;
    EXPECT_EQ(manifest.GetDirectDependencies(name), name == "ui.prefab.assetbundle" ? List{"ui.assetbundle"} : List{})
        << name;
  }
}

TEST_F(ContentPackerTest, SameInputGivesSameBytes) {
  Pack();
  const auto firstApp = Snapshot(app()), firstWww = Snapshot(www());
  // Into fresh folders, and over the folders of the first run (no stage or old copy left).
  auto fresh = Options();
  fresh.appDir = dir_.Path("app2");
  fresh.serverDir = dir_.Path("www2");
  ContentPacker other(fresh);
  ASSERT_TRUE(other.Pack()) << other.error();
  EXPECT_EQ(Snapshot(dir_.Path("app2")), firstApp);
  EXPECT_EQ(Snapshot(dir_.Path("www2")), firstWww);
  Pack();
  EXPECT_EQ(Snapshot(app()), firstApp);
  EXPECT_EQ(Snapshot(www()), firstWww);
}

TEST_F(ContentPackerTest, NewVersionsKeepTheOlderVersionFolders) {
  Pack("1.0.0");
  const auto v100 = Snapshot(www() + "/v1.0.0");
  WriteContent("Assets/AssetsPackage/Lua/Main.lua", "print('changed')\n");
  ContentPacker second = Pack("1.0.1");
  EXPECT_EQ(Snapshot(www() + "/v1.0.0"), v100);
  const auto v101 = Snapshot(www() + "/v1.0.1");
  EXPECT_NE(v101.at("lua.assetbundle"), v100.at("lua.assetbundle"));
  EXPECT_EQ(v101.at("ui.assetbundle"), v100.at("ui.assetbundle"));
  EXPECT_EQ(Read(www() + "/version.txt"), "1.0.1");
  EXPECT_EQ(Read(app() + "/StreamingAssets/res_version.bytes"), "1.0.1");

  // Packing the older version again rebuilds its folder but doesn't roll the server back.
  ContentPacker again = Pack("1.0.0");
  EXPECT_EQ(again.result().serverVersion, "1.0.1");
  EXPECT_EQ(Read(www() + "/version.txt"), "1.0.1");
}

TEST_F(ContentPackerTest, BadInputFailsWithAClearErrorAndLeavesTheOutputsAsTheyWere) {
  Pack("1.0.0");
  const auto before = Snapshot(dir_.path());
  struct Case {
    std::string name;
    std::function<void(ContentPacker::Options&)> setup;
    std::string fragment;
  };
  const auto packJson = [this](std::string text) {
    return [this, text](ContentPacker::Options&) { WriteContent("pack.json", text); };
  };
  const auto version = [](std::string v) { return [v](ContentPacker::Options& o) { o.version = v; }; };
  const std::vector<Case> cases = {
      {"two parts", version("1.0"), "is not a dotted version"},
      {"letters", version("1.0.x"), "is not a dotted version"},
      {"prefix", version("v1.0.0"), "is not a dotted version"},
      {"empty part", version("1..0"), "is not a dotted version"},
      {"too large", version("1.0.99999999999"), "is not a dotted version"},
      {"package", [](ContentPacker::Options& o) { o.packageName = "../Other"; }, "names no channel kind"},
      {"no content", [](ContentPacker::Options& o) { o.contentDir += "/Assets"; }, "is not a content folder"},
      {"out in content", [this](ContentPacker::Options& o) { o.appDir = content() + "/Assets/AssetsPackage/app"; },
       "overlaps the content"},
      {"malformed", packJson("{"), "pack.json: /: malformed JSON"},
      {"unknown key", packJson(R"({"bundle": []})"), "unknown key \"bundle\""},
      {"escape", packJson(R"({"bundles": [{"path": "../Resources"}]})"), "is not a relative path"},
      {"no match", packJson(R"({"bundles": [{"path": "Nope"}]})"), "takes no file"},
      {"bad name", packJson(R"({"bundles": [{"path": "UI", "name": "ui"}]})"), "is not a bundle name"},
      {"bad flag name", packJson(R"({"background": ["missing.assetbundle"]})"), "is no bundle of this content"},
      {"self dependency", packJson(R"({"dependencies": {"ui.assetbundle": ["ui.assetbundle"]}})"),
       "can't depend on itself"},
      {"broken png", [this](auto&) { WriteContent("Assets/AssetsPackage/UI/Broken.png", "not a png"); },
       "UI/Broken.png: not a usable PNG"},
      {"bad template", [this](auto&) { WriteContent("Assets/AssetsPackage/UI/List.json", "[1, 2]"); },
       "UI/List.json: not an object template"},
      {"twice", [this](auto&) { WriteContent("Assets/AssetsPackage/Lua/Main.lua.bytes", "x"); },
       "which Lua/Main.lua takes already"},
      {"comma", [this](auto&) { WriteContent("Assets/AssetsPackage/UI/a,b.txt", "x"); }, "can't be packed"},
      {"sprite apart", packJson(R"({"bundles": [{"path": "UI/Login.png"}]})"),
       "is packed into ui.login_png.assetbundle, not into ui.assetbundle"},
      {"scene list", [this](auto&) { WriteContent("Scenes/Game.scene.json", "{}"); }, "Scenes/scenes.json is missing"},
      // Fails after the app's folders are staged: the stages must go again.
      {"unwritable server", [](ContentPacker::Options& o) { o.serverDir = "/dev/null"; }, "cannot prepare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(content());
    fs::copy(kFixture, content(), fs::copy_options::recursive);
    ContentPacker::Options options = Options("1.0.1");
    c.setup(options);
    LogCapture log;
    ContentPacker packer(options);
    EXPECT_FALSE(packer.Pack());
    EXPECT_NE(packer.error().find(c.fragment), std::string::npos) << packer.error();
    EXPECT_TRUE(log.Contains("Pack failed: " + packer.error()));
    EXPECT_TRUE(packer.result().files.empty());
    fs::remove_all(content());
    fs::copy(kFixture, content(), fs::copy_options::recursive);
    EXPECT_EQ(Snapshot(dir_.path()), before);  // no output changed, no stage left behind
  }
}

TEST_F(ContentPackerTest, ALinkLeadingOutOfTheContentFailsThePackAndWritesNothing) {
  // What the links would expose: a file and a folder beside the content folder.
  dir_.Write("outside/secret.txt", "root:x:0:0\n");
  dir_.Write("outside/folder/inner.txt", "inner\n");
  Pack("1.0.0");
  const auto before = Snapshot(dir_.path());
  const fs::path outside = dir_.Path("outside");
  struct Case {
    std::string name;
    std::function<void()> setup;
    std::string fragment;
  };
  const auto link = [this](std::string target, std::string rel) {
    return [this, target, rel] { fs::create_symlink(target, content() + "/" + rel); };
  };
  const std::vector<Case> cases = {
      {"file in assets", link((outside / "secret.txt").string(), "Assets/AssetsPackage/Config/passwd.txt"),
       "Assets/AssetsPackage/Config/passwd.txt is a link to " + (outside / "secret.txt").string() +
           ", outside the content folder"},
      {"relative climb", link("../../../../outside/secret.txt", "Assets/AssetsPackage/Config/up.txt"),
       "Assets/AssetsPackage/Config/up.txt is a link to " + (outside / "secret.txt").string()},
      {"folder in assets", link((outside / "folder").string(), "Assets/AssetsPackage/Etc"),
       "Assets/AssetsPackage/Etc is a link to " + (outside / "folder").string()},
      {"file in resources", link((outside / "secret.txt").string(), "Resources/secret.txt"),
       "Resources/secret.txt is a link to"},
      {"file in scenes",
       [&] {
         WriteContent("Scenes/scenes.json", R"({"scenes": ["Boot.scene.json"]})");
         link((outside / "secret.txt").string(), "Scenes/Boot.scene.json")();
       },
       "Scenes/Boot.scene.json is a link to"},
      {"resources folder itself",
       [&] {
         fs::remove_all(content() + "/Resources");
         link((outside / "folder").string(), "Resources")();
       },
       "Resources leads to " + (outside / "folder").string() + ", outside the content folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(content());
    fs::copy(kFixture, content(), fs::copy_options::recursive);
    c.setup();
    LogCapture log;
    ContentPacker packer(Options("1.0.1"));
    EXPECT_FALSE(packer.Pack());
    EXPECT_NE(packer.error().find(c.fragment), std::string::npos) << packer.error();
    EXPECT_TRUE(log.Contains("Pack failed: " + packer.error()));
    fs::remove_all(content());
    fs::copy(kFixture, content(), fs::copy_options::recursive);
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

TEST_F(ContentPackerTest, LinksWithinTheContentAreFollowedAndSkippedEntriesGetOneLineEach) {
  fs::create_symlink("readme.txt", content() + "/Assets/AssetsPackage/Config/alias.txt");
  fs::create_symlink("../UI", content() + "/Assets/AssetsPackage/Config/ui");
  fs::create_symlink("missing.txt", content() + "/Assets/AssetsPackage/Config/gone.txt");
  fs::create_symlink("/nonexistent-tolva-target", content() + "/Resources/far.txt");
  ASSERT_EQ(::mkfifo((content() + "/Resources/pipe").c_str(), 0600), 0);
  LogCapture log;
  Pack();
  const List expected = {
      "Pack skipped Assets/AssetsPackage/Config/gone.txt: a link to nothing",
      "Pack skipped Assets/AssetsPackage/Config/ui: a link to a folder (links to folders are not followed)",
      "Pack skipped Resources/far.txt: a link to nothing",
      "Pack skipped Resources/pipe: not a regular file",
  };
  List skipped;
  for (const auto& text : log.Texts(engine::LogType::Warning))
    if (text.starts_with("Pack skipped")) skipped.push_back(text);
  EXPECT_EQ(skipped, expected);

  // The link to a file of the content is packed as that file.
  auto config = LoadBundle("config.assetbundle");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->GetAllAssetNames(),
            (List{"Assets/AssetsPackage/Config/alias.txt", "Assets/AssetsPackage/Config/readme.txt"}));
  auto alias = config->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/Config/alias.txt");
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->text(), Read(content() + "/Assets/AssetsPackage/Config/readme.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(app() + "/Resources/pipe")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(app() + "/Resources/far.txt")));
}

TEST_F(ContentPackerTest, LargeEntriesPackIntact) {
  // Several MB each, so the bundles are written in many pieces and the
  // scrambled positions fall in different pieces.
  std::mt19937 gen(11);
  std::string big(9 << 20, '\0'), raw((5 << 20) + 17, '\0');
  for (char& c : big) c = static_cast<char>(gen());
  for (char& c : raw) c = static_cast<char>(gen());
  WriteContent("Assets/AssetsPackage/Big/data.bytes", big);
  WriteContent("Assets/AssetsPackage/Raw_uc_/data.bytes", raw);
  ContentPacker packer = Pack();

  Manifest::SetManifestBundleName("Test");
  Manifest manifest;
  ASSERT_TRUE(manifest.LoadFromAssetbundle(LoadBundle("Test")));
  ResMap resMap;
  ASSERT_TRUE(DownloadItem::ParseResMap(Read(bundleFolder() + "/res_map.txt"), resMap));
  for (const auto& [name, path, text] : {std::tuple{"big.assetbundle", "Assets/AssetsPackage/Big/data.bytes", &big},
                                         std::tuple{"raw_uc_.assetbundle", "Assets/AssetsPackage/Raw_uc_/data.bytes",
                                                    &raw}}) {
    SCOPED_TRACE(name);
    const std::string stored = Read(bundleFolder() + "/" + name);
    EXPECT_EQ(Read(www() + "/v1.0.0/" + name), stored);
    const DownloadItem* item = resMap.Find(name);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->md5, Md5::Get(AsBytes(stored)));
    EXPECT_EQ(item->size, static_cast<int32_t>(stored.size()));
    Bytes plain = AsBytes(stored);
    if (std::string_view(name).find("_uc_") == std::string_view::npos) PackTool::SimpleEncrypt(plain);
    EXPECT_EQ(manifest.GetAssetBundleHash(name), engine::Hash128::Compute(plain));
    auto bundle = LoadBundle(name);
    ASSERT_TRUE(bundle);
    auto asset = bundle->LoadAsset<engine::TextAsset>(path);
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->text() == *text);
  }
}

TEST_F(ContentPackerTest, ContentScenesAreCopiedInsteadOfTheDefaultLaunchScene) {
  WriteContent("Scenes/scenes.json", R"({"scenes": ["Boot.scene.json", {"name": "Game", "path": "game/Game.json"}]})");
  WriteContent("Scenes/Boot.scene.json", R"({"objects": [{"name": "GameLaunch"}]})");
  WriteContent("Scenes/game/Game.json", R"({"objects": []})");
  Pack();
  EXPECT_EQ(Snapshot(app() + "/Scenes"), Snapshot(content() + "/Scenes"));

  WriteContent("Scenes/scenes.json", R"({"scenes": ["Missing.scene.json"]})");
  ContentPacker packer(Options());
  EXPECT_FALSE(packer.Pack());
  EXPECT_NE(packer.error().find("names no scene file"), std::string::npos) << packer.error();
}

TEST_F(ContentPackerTest, SignKeySignsTheServerMapAndShipsThePublicKeyUnlisted) {
  std::string priv, pub;
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(priv, pub));
  dir_.Write("keys/sign.pem", priv);
  ContentPacker::Options options = Options();
  options.signKeyFile = dir_.Path("keys/sign.pem");
  ContentPacker packer(options);
  ASSERT_TRUE(packer.Pack()) << packer.error();
  EXPECT_EQ(packer.result().publicKey, pub);

  const std::string map = Read(www() + "/v1.0.0/res_map.txt");
  const std::string sig = Read(www() + "/v1.0.0/res_map.txt.sig");
  ASSERT_EQ(sig.size(), 64u);
  EXPECT_TRUE(ResMapSignature::VerifyMap("1.0.0", AsBytes(map), AsBytes(sig), pub));
  EXPECT_EQ(Read(bundleFolder() + "/res_map.pub"), pub);
  EXPECT_EQ(Read(bundleFolder() + "/res_map.txt"), map);
  // Neither is a resource: the key must never be replaced by a download, the signature never installed.
  ResMap resMap;
  ASSERT_TRUE(DownloadItem::ParseResMap(map, resMap));
  EXPECT_FALSE(resMap.Find("res_map.pub"));
  EXPECT_FALSE(resMap.Find("res_map.txt.sig"));
  EXPECT_FALSE(fs::exists(www() + "/v1.0.0/res_map.pub"));
  EXPECT_FALSE(fs::exists(bundleFolder() + "/res_map.txt.sig"));
  EXPECT_EQ(map.find(priv.substr(30, 20)), std::string::npos);

  // An unsigned pack of the next version leaves no stale key behind.
  Pack("1.0.1");
  EXPECT_FALSE(fs::exists(bundleFolder() + "/res_map.pub"));
  EXPECT_FALSE(fs::exists(www() + "/v1.0.1/res_map.txt.sig"));
  EXPECT_TRUE(fs::exists(www() + "/v1.0.0/res_map.txt.sig"));
}

TEST_F(ContentPackerTest, UnusableOrExposedSignKeyFailsAndWritesNothing) {
  std::string priv, pub;
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(priv, pub));
  Pack("1.0.0");
  dir_.Write("keys/public.pem", pub);
  dir_.Write("keys/garbage.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  dir_.Write("keys/big.pem", std::string(100 * 1024, 'A'));
  dir_.Write("content/Assets/AssetsPackage/Lua/sign.pem", priv);
  dir_.Write("content/Resources/sign.pem", priv);
  dir_.Write("app/sign.pem", priv);
  dir_.Write("www/sign.pem", priv);
  fs::create_directories(dir_.Path("keys/folder.pem"));
  const auto before = Snapshot(dir_.path());
  struct Case {
    std::string key;
    std::string fragment;
  };
  const std::vector<Case> cases = {
      {"keys/missing.pem", "is not a file"},
      {"keys/folder.pem", "is not a file"},
      {"keys/big.pem", "too large"},
      {"keys/public.pem", "is not usable: not a readable private key"},
      {"keys/garbage.pem", "is not usable"},
      {"content/Assets/AssetsPackage/Lua/sign.pem", "is packed, shipped or served"},
      {"content/Resources/sign.pem", "is packed, shipped or served"},
      {"app/sign.pem", "is packed, shipped or served"},
      {"www/sign.pem", "is packed, shipped or served"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ContentPacker::Options options = Options("1.0.1");
    options.signKeyFile = dir_.Path(c.key);
    LogCapture log;
    ContentPacker packer(options);
    EXPECT_FALSE(packer.Pack());
    EXPECT_NE(packer.error().find(c.fragment), std::string::npos) << packer.error();
    EXPECT_TRUE(log.Contains("Pack failed: " + packer.error()));
    EXPECT_EQ(packer.error().find("BEGIN"), std::string::npos);  // no key text in messages
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

}  // namespace

// ---- compression and patches ----------------------------------------------

std::string BigScript(int variant) {
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "local value" + std::to_string(i) + " = self:Compute(" + std::to_string(i * 7 + variant) + ")\n";
  return text;
}

TEST_F(ContentPackerTest, TextEntriesAreCompressedAndPngsStayRaw) {
  WriteContent("Assets/AssetsPackage/Lua/Big.lua", BigScript(0));
  ContentPacker packer = Pack();
  EXPECT_LT(packer.result().storedEntryBytes, packer.result().entryBytes);
  Ref<AssetBundle> lua = LoadBundle("lua.assetbundle");
  ASSERT_TRUE(lua);
  for (const auto& entry : lua->entries())
    if (entry.path.ends_with("Big.lua.bytes")) {
      EXPECT_TRUE(entry.compressed);
    }
  auto text = lua->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/Lua/Big.lua.bytes");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), BigScript(0));
  Ref<AssetBundle> ui = LoadBundle("ui.assetbundle");
  ASSERT_TRUE(ui);
  for (const auto& entry : ui->entries())
    if (entry.type == engine::AssetType::Texture2D) {
      EXPECT_FALSE(entry.compressed) << entry.path;
    }

  // Level 0 stores everything raw, in the first bundle format.
  ContentPacker::Options options = Options("1.0.1");
  options.level = 0;
  ContentPacker raw(options);
  ASSERT_TRUE(raw.Pack()) << raw.error();
  EXPECT_EQ(raw.result().storedEntryBytes > raw.result().entryBytes, true);  // headers and indexes on top
  Bytes file = AsBytes(Read(bundleFolder() + "/lua.assetbundle"));
  PackTool::SimpleEncrypt(file);
  EXPECT_EQ(file[8], 1);

  options.level = 23;
  LogCapture log;
  EXPECT_FALSE(ContentPacker(options).Pack());
}

TEST_F(ContentPackerTest, PreviousVersionsGetPatchesAndTheResMapStaysAsItWas) {
  WriteContent("Assets/AssetsPackage/Lua/Big.lua", BigScript(0));
  Pack("1.0.0");
  const std::string before = www() + "/v1.0.0";
  WriteContent("Assets/AssetsPackage/Lua/Big.lua", BigScript(0) + "print('one more line')\n");
  // The reference: the same version packed without patches elsewhere.
  ContentPacker::Options plain = Options("1.0.1");
  plain.appDir = dir_.Path("app-plain");
  plain.serverDir = dir_.Path("www-plain");
  ASSERT_TRUE(ContentPacker(plain).Pack());

  ContentPacker::Options options = Options("1.0.1");
  options.previous = {before, www()};  // a version folder, and a server folder naming the same version
  ContentPacker packer(options);
  ASSERT_TRUE(packer.Pack()) << packer.error();
  const std::string after = www() + "/v1.0.1";
  EXPECT_EQ(Read(after + "/res_map.txt"), Read(dir_.Path("www-plain/v1.0.1/res_map.txt")));

  ResMap oldMap, newMap;
  ASSERT_TRUE(DownloadItem::ParseResMap(Read(before + "/res_map.txt"), oldMap));
  ASSERT_TRUE(DownloadItem::ParseResMap(Read(after + "/res_map.txt"), newMap));
  // What a client that knows nothing of patches reads is the same: the map and every file it lists.
  for (const DownloadItem& item : newMap)
    EXPECT_EQ(Read(after + "/" + item.name), Read(dir_.Path("www-plain/v1.0.1/" + item.name))) << item.name;
  PatchIndex index;
  std::string error;
  ASSERT_TRUE(PatchIndex::Parse(Read(after + "/patches.txt"), index, error)) << error;
  EXPECT_EQ(index.Text(), PatchIndex{packer.result().patches}.Text());
  std::set<std::string> patched;
  for (const PatchItem& item : index.items) {
    SCOPED_TRACE(item.name);
    EXPECT_TRUE(patched.insert(item.name).second);  // one base, listed once
    EXPECT_FALSE(newMap.Find(item.patchFile));      // not a resource
    const DownloadItem* from = oldMap.Find(item.name);
    const DownloadItem* to = newMap.Find(item.name);
    ASSERT_TRUE(from && to);
    EXPECT_EQ(item.baseMd5, from->md5);
    EXPECT_EQ(item.resultMd5, to->md5);
    const Bytes patch = AsBytes(Read(after + "/" + item.patchFile));
    EXPECT_EQ(patch.size(), static_cast<size_t>(item.patchSize));
    EXPECT_LT(item.patchSize, to->size);
    auto rebuilt = BinaryPatch::Apply(AsBytes(Read(before + "/" + item.name)), patch, to->size, error);
    ASSERT_TRUE(rebuilt) << error;
    EXPECT_EQ(Md5::Get(*rebuilt), to->md5);
  }
  // The changed script's bundle, with a patch a small part of the script.
  ASSERT_TRUE(patched.count("lua.assetbundle"));
  EXPECT_LT(static_cast<size_t>(index.Find("lua.assetbundle", oldMap.Find("lua.assetbundle")->md5)->patchSize),
            BigScript(0).size() / 10);
  // Unchanged files have none.
  for (const DownloadItem& item : newMap)
    if (oldMap.Find(item.name) && oldMap.Find(item.name)->md5 == item.md5) {
      EXPECT_FALSE(patched.count(item.name));
    }
}

TEST_F(ContentPackerTest, ASignedPackSignsThePatchIndexAndBadPreviousFoldersFail) {
  std::string priv, pub;
  ASSERT_TRUE(ResMapSignature::GenerateKeyPair(priv, pub));
  dir_.Write("keys/sign.pem", priv);
  Pack("1.0.0");
  WriteContent("Assets/AssetsPackage/Lua/Main.lua", "print('changed')\n");
  ContentPacker::Options options = Options("1.0.1");
  options.signKeyFile = dir_.Path("keys/sign.pem");
  options.previous = {www() + "/v1.0.0"};
  ContentPacker packer(options);
  ASSERT_TRUE(packer.Pack()) << packer.error();
  EXPECT_FALSE(packer.result().patches.empty());
  EXPECT_TRUE(ResMapSignature::VerifyPatchIndex("1.0.1", AsBytes(Read(www() + "/v1.0.1/patches.txt")),
                                                AsBytes(Read(www() + "/v1.0.1/patches.txt.sig")), pub));

  for (const std::string& bad : {dir_.Path("nowhere"), content(), www() + "/v1.0.1"}) {
    SCOPED_TRACE(bad);
    const auto wwwBefore = Snapshot(www());
    ContentPacker::Options o = Options(bad.ends_with("v1.0.1") ? "1.0.1" : "1.0.2");
    o.previous = {bad};
    LogCapture log;
    ContentPacker failing(o);
    EXPECT_FALSE(failing.Pack());
    EXPECT_NE(failing.error().find("--previous"), std::string::npos) << failing.error();
    EXPECT_EQ(Snapshot(www()), wwwBefore);
  }
}
