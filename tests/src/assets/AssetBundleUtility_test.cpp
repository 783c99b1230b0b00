/*
 * Checks how bundle names, asset paths and file locations are built from the strings handed in.
 * The name tests work on text alone, while the path tests point the engine's streaming and
 * persistent folders into a new temporary directory, where real files decide which copy is chosen.
 * The final test makes the same calls through the type registry, where an absent name has to
 * arrive as nil. LogCapture objects collect the errors, and where one is declared decides which
 * calls its count covers.
 */
#include "src/assets/AssetBundleUtility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "engine/world/World.h"
#include "engine/reflect/TypeRegistry.h"
#include "src/core/Logger.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;
using tolva::test::LogCapture;

namespace {

TEST(AssetBundleUtilityNameTest, BundleNameRule) {
  struct Case {
    std::string input;
    std::optional<std::string> name;
  };
  // The second case traced: the package prefix goes, the slash after UI becomes a dot, the space
  // is dropped, the dot before png becomes an underscore, letters turn lower case and the suffix
  // is added. Slashes and dots map to different characters, so "UI/A B/C.D.png" gives
  // "ui.ab.c_d_png". "Lua/Main.lua" is already relative to the package and must pass without an
  // error.
  const Case cases[] = {
      {"", std::nullopt},
      {"Assets/AssetsPackage/UI/Main Panel.png", "ui.mainpanel_png.assetbundle"},
      {"Assets/AssetsPackage/AssetsMap.bytes", "assetsmap_bytes.assetbundle"},
      {"Assets/AssetsPackage/Lua", "lua.assetbundle"},
      {"Lua/Main.lua", "lua.main_lua.assetbundle"},
      {"UI/A B/C.D.png", "ui.ab.c_d_png.assetbundle"},
      // only ASCII letters change case
      {"Assets/AssetsPackage/UI/界面Ä.PNG", "ui.界面Ä_png.assetbundle"},
  };
  for (const auto& c : cases) {
    // A new capture per case ties any logged error to the input that caused it.
    LogCapture log;
    EXPECT_EQ(AssetBundleUtility::AssetBundlePathToAssetBundleName(c.input), c.name) << c.input;
    EXPECT_TRUE(log.Errors().empty()) << c.input;
  }
}

TEST(AssetBundleUtilityNameTest, PathOutsideThePackageIsLoggedAndUsedUnchanged) {
  LogCapture log;
  EXPECT_EQ(AssetBundleUtility::AssetBundlePathToAssetBundleName("Assets/Other/x.png"),
            "assets.other.x_png.assetbundle");
  // This check is fatal because the next line reads the first entry.
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0], "Asset path is not a package path!");
}

TEST(AssetBundleUtilityNameTest, PackageAndAssetPaths) {
  EXPECT_EQ(AssetBundleUtility::PackagePathToAssetsPath("UI/Login.png"), "Assets/AssetsPackage/UI/Login.png");
  EXPECT_TRUE(AssetBundleUtility::IsPackagePath("Assets/AssetsPackage/UI/Login.png"));
  // The folder name merely begins with the same text, so the test for a package path has to take
  // in the separator after it.
  EXPECT_FALSE(AssetBundleUtility::IsPackagePath("Assets/AssetsPackageX/Login.png"));
  EXPECT_FALSE(AssetBundleUtility::IsPackagePath("UI/Login.png"));

  LogCapture log;
  EXPECT_EQ(AssetBundleUtility::AssetsPathToPackagePath("Assets/AssetsPackage/UI/Login.png"), "UI/Login.png");
  EXPECT_TRUE(log.Errors().empty());
  // A path without the prefix comes back unchanged but is logged. The list compared below covers
  // both conversions, so it also shows that the first one added nothing.
  EXPECT_EQ(AssetBundleUtility::AssetsPathToPackagePath("UI/Login.png"), "UI/Login.png");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"Asset path is not a package path!"});
}

TEST(AssetBundleUtilityNameTest, PlatformName) {
  EXPECT_EQ(AssetBundleUtility::GetPlatformName(engine::RuntimePlatform::IPhonePlayer), "iOS");
  EXPECT_EQ(AssetBundleUtility::GetPlatformName(engine::RuntimePlatform::Android), "Android");
  EXPECT_EQ(AssetBundleUtility::GetPlatformName(engine::RuntimePlatform::LinuxPlayer), "");
  EXPECT_EQ(AssetBundleUtility::GetPlatformName(engine::RuntimePlatform::WindowsPlayer), "");
}

class AssetBundleUtilityPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    // mkdtemp replaces the X characters in place, so it needs a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/tolva-paths-XXXXXX";
    // A fatal failure in SetUp keeps GoogleTest from running the test body with unset folders.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    streaming_ = root_ + "/StreamingAssets";
    persistent_ = root_ + "/persistent";
    engine::Application::SetStreamingAssetsPath(streaming_);
    engine::Application::SetPersistentDataPath(persistent_);
  }
  void TearDown() override {
    std::error_code ec;
    // With the error_code overload, a file system error during cleanup is not thrown out of
    // TearDown.
    fs::remove_all(root_, ec);
    Logger::ResetForTests();
  }
  static void Put(const std::string& path, const std::string& content = "x") {
    // An ofstream creates no folders, so the parents come first. The temporary stream below closes
    // at the end of its statement, which puts the content in the file before the next check looks.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  engine::World world_;
  std::string root_, streaming_, persistent_;
};

TEST_F(AssetBundleUtilityPathTest, FolderPaths) {
  LogCapture log;
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsFilePath(), streaming_ + "/AssetBundles");
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsFilePath("lua.assetbundle"),
            streaming_ + "/AssetBundles/lua.assetbundle");
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsDataPath("UI/a.png"), streaming_ + "/AssetBundles/UI/a.png");
  EXPECT_EQ(AssetBundleUtility::GetAssetsFilePath(), streaming_);
  EXPECT_EQ(AssetBundleUtility::GetAssetsFilePath("res_version.bytes"), streaming_ + "/res_version.bytes");
  EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath(), persistent_ + "/AssetBundles");
  EXPECT_EQ(AssetBundleUtility::GetPersistentDataPath("res_map.txt"), persistent_ + "/AssetBundles/res_map.txt");
  EXPECT_EQ(AssetBundleUtility::GetPersistentFilePath("res_map.txt"),
            "file://" + persistent_ + "/AssetBundles/res_map.txt");
  EXPECT_TRUE(log.Errors().empty());

  // A folder given with its separator gets no second one.
  engine::Application::SetStreamingAssetsPath(streaming_ + "/");
  EXPECT_EQ(AssetBundleUtility::GetStreamingAssetsFilePath("a"), streaming_ + "/AssetBundles/a");
}

// The same name is asked for again after each change on disk: packaged copy alone, folder in the
// way, persistent file written, persistent file removed. An answer remembered from an earlier step
// would fail the next one.
TEST_F(AssetBundleUtilityPathTest, UrlRulePrefersAFreshPersistentCopy) {
  const std::string streamingUrl = streaming_ + "/AssetBundles/res_map.txt";
  const std::string persistentFile = persistent_ + "/AssetBundles/res_map.txt";
  Put(streamingUrl);
  EXPECT_FALSE(AssetBundleUtility::CheckPersistentFileExsits("res_map.txt"));
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl("res_map.txt"), streamingUrl);

  // A folder of that name is no copy.
  fs::create_directories(persistentFile);
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl("res_map.txt"), streamingUrl);
  // The empty folder has to go first, or Put could not open a file under that name.
  fs::remove(persistentFile);

  Put(persistentFile);  // as the updater writes it
  EXPECT_TRUE(AssetBundleUtility::CheckPersistentFileExsits("res_map.txt"));
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl("res_map.txt"), "file://" + persistentFile);

  fs::remove(persistentFile);
  EXPECT_EQ(AssetBundleUtility::GetAssetBundleFileUrl("res_map.txt"), streamingUrl);
}

TEST_F(AssetBundleUtilityPathTest, UnsafeNamesGiveNoPathAndOneErrorLine) {
  // Files next to the resource folders that no name may reach.
  Put(persistent_ + "/secret.txt");
  Put(streaming_ + "/secret.txt");
  // From the AssetBundles folder, "a/../../secret.txt" would resolve to the secret.txt placed one
  // level up. "./x" and "a//b" stay inside the folder and are refused all the same. The last name
  // needs its explicit length, since the literal would otherwise end at the zero byte.
  const std::string names[] = {"../secret.txt", "/etc/passwd", "a/../../secret.txt", "./x", "a\\b", "a//b",
                               std::string("a\0b", 3)};
  using Builder = std::string (*)(std::string_view);
  // One shared signature lets a table of six functions meet all seven names, 42 combinations in
  // total.
  const Builder builders[] = {
      &AssetBundleUtility::GetStreamingAssetsFilePath, &AssetBundleUtility::GetStreamingAssetsDataPath,
      &AssetBundleUtility::GetAssetsFilePath,          &AssetBundleUtility::GetPersistentDataPath,
      &AssetBundleUtility::GetPersistentFilePath,      &AssetBundleUtility::GetAssetBundleFileUrl,
  };
  for (const auto& name : names) {
    for (size_t i = 0; i < std::size(builders); ++i) {
      LogCapture log;
      EXPECT_EQ(builders[i](name), "") << "builder " << i;
      // GetAssetBundleFileUrl has two folders to choose from, yet it too may report a refused name
      // just once.
      ASSERT_EQ(log.Errors().size(), 1u) << "builder " << i;
      EXPECT_NE(log.Errors()[0].find("Unsafe resource file name refused: "), std::string::npos);
    }
    LogCapture log;
    EXPECT_FALSE(AssetBundleUtility::CheckPersistentFileExsits(name));
    EXPECT_EQ(log.Errors().size(), 1u);
  }
}

TEST(AssetBundleUtilityScriptTest, NoNameReachesScriptsAsNil) {
  using engine::Value;
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("AssetBundleUtility");
  ASSERT_NE(type, nullptr);
  // Wraps the single argument in a list and takes the first result; at() throws if the call
  // returned none.
  const auto call = [&](const char* method, Value arg) {
    return type->InvokeStatic(method, std::vector<Value>{std::move(arg)}).at(0);
  };
  EXPECT_TRUE(call("AssetBundlePathToAssetBundleName", Value()).IsNil());
  EXPECT_TRUE(call("AssetBundlePathToAssetBundleName", Value("")).IsNil());
  EXPECT_EQ(call("AssetBundlePathToAssetBundleName", Value("Lua/Main.lua")).AsString(), "lua.main_lua.assetbundle");
  // Enum values cross the script interface as integers, hence the cast.
  EXPECT_TRUE(call("GetPlatformName", Value(static_cast<int64_t>(engine::RuntimePlatform::LinuxPlayer))).IsNil());
  EXPECT_EQ(call("GetPlatformName", Value(static_cast<int64_t>(engine::RuntimePlatform::Android))).AsString(),
            "Android");
}

}  // namespace
