/*
 * Checks the table that links package paths to the bundles holding them, which is filled from
 * comma-separated text and can be read in both directions. The tests fill a map through Initialize
 * and then query it, including after text that is empty or breaks off at an error. The last test
 * takes the same route through the type registry.
 */
#include "src/assets/AssetsPathMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/Logger.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/support/LogCapture.h"

using tolva::test::LogCapture;

namespace {

using List = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so map_ starts fresh, while Logger is reached
// through static calls and has to be reset.
class AssetsPathMappingTest : public ::testing::Test {
 protected:
  void SetUp() override { Logger::ResetForTests(); }
  void TearDown() override { Logger::ResetForTests(); }
  AssetsPathMapping map_;
};

TEST_F(AssetsPathMappingTest, NamesOfTheMapFile) {
  EXPECT_EQ(map_.AssetName(), "Assets/AssetsPackage/AssetsMap.bytes");
  EXPECT_EQ(map_.AssetbundleName(), "assetsmap_bytes.assetbundle");
}

TEST_F(AssetsPathMappingTest, LinesAndLookups) {
  LogCapture log;
  // The first field is the bundle and the second the package path; further fields are dropped.
  // Lines without a comma and blank lines are passed over without an error, and both line endings
  // may be mixed.
  EXPECT_TRUE(map_.Initialize(
      "ui.assetbundle,UI/Login.png\r\n"
      "no comma here\r\n"
      "\r\n"
      "lua.assetbundle,Lua/Main.lua,ignored,too\n"
      "ui.assetbundle,UI/Main.png\n"));
  EXPECT_TRUE(log.Errors().empty());

  EXPECT_EQ(map_.GetAllAssetNames("ui.assetbundle"), (List{"UI/Login.png", "UI/Main.png"}));
  EXPECT_EQ(map_.GetAllAssetNames("lua.assetbundle"), (List{"Lua/Main.lua"}));
  EXPECT_EQ(map_.GetAssetBundleName("Lua/Main.lua"), "lua.assetbundle");
  EXPECT_EQ(map_.GetAssetBundleName("ignored"), std::nullopt);
  EXPECT_EQ(map_.GetAssetBundleName("no comma here"), std::nullopt);
  // Three lines were usable but they name two bundles, so neither size is a count of distinct
  // bundles.
  EXPECT_EQ(map_.pathLookup.size(), 3u);
  EXPECT_EQ(map_.assetbundleLookup.size(), 3u);

  std::string bundle = "stale", asset = "stale";
  EXPECT_TRUE(map_.MapAssetPath("UI/Main.png", bundle, asset));
  EXPECT_EQ(bundle, "ui.assetbundle");
  EXPECT_EQ(asset, "UI/Main.png");
  // Both strings still hold the values of the previous hit, so finding them empty shows that a
  // miss clears its outputs.
  EXPECT_FALSE(map_.MapAssetPath("UI/Missing.png", bundle, asset));
  EXPECT_EQ(bundle, "");
  EXPECT_EQ(asset, "");
}

TEST_F(AssetsPathMappingTest, UnknownBundleGetsTheSharedEmptyList) {
  map_.Initialize("a.assetbundle,A.png");
  const List& first = map_.GetAllAssetNames("missing.assetbundle");
  const List& second = map_.GetAllAssetNames("other.assetbundle");
  EXPECT_TRUE(first.empty());
  // Addresses are compared because two separate empty lists would be equal as well.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(&first, &map_.emptyList);
}

TEST_F(AssetsPathMappingTest, EmptyTextDoesNothing) {
  map_.Initialize("a.assetbundle,A.png");
  // Empty text counts as success and leaves the earlier entry in place, whereas
  // DownloadItem::ParseResMap clears its target first.
  EXPECT_TRUE(map_.Initialize(""));
  EXPECT_EQ(map_.pathLookup.size(), 1u);
}

TEST_F(AssetsPathMappingTest, DuplicatePackagePathStopsAndKeepsEarlierEntries) {
  LogCapture log;
  EXPECT_FALSE(map_.Initialize(
      "a.assetbundle,A.png\n"
      "b.assetbundle,B.png\r\n"
      "c.assetbundle,A.png\n"
      "d.assetbundle,D.png\n"));
  EXPECT_EQ(map_.GetAssetBundleName("A.png"), "a.assetbundle");
  EXPECT_EQ(map_.GetAssetBundleName("B.png"), "b.assetbundle");
  EXPECT_EQ(map_.GetAssetBundleName("D.png"), std::nullopt);
  EXPECT_EQ(map_.GetAllAssetNames("c.assetbundle"), List{});
  EXPECT_EQ(log.Errors(),
            List{"Asset path map format error at line 3: package path \"A.png\" occurs twice"});
}

TEST(AssetsPathMappingScriptTest, LookupsThroughTheScriptInterface) {
  using engine::Value;
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("AssetsPathMapping");
  ASSERT_NE(type, nullptr);
  Value map = type->Construct({});
  EXPECT_EQ(type->GetProperty(map, "AssetbundleName").AsString(), "assetsmap_bytes.assetbundle");
  type->InvokeMethod("Initialize", map, std::vector<Value>{Value("ui.assetbundle,UI/A.png")});

  // One argument goes in; the output parameters of the C++ method come back as extra results.
  auto found = type->InvokeMethod("MapAssetPath", map, std::vector<Value>{Value("UI/A.png")});
  ASSERT_EQ(found.size(), 3u);  // result, then the two outputs
  EXPECT_TRUE(found[0].AsBool());
  EXPECT_EQ(found[1].AsString(), "ui.assetbundle");
  EXPECT_EQ(found[2].AsString(), "UI/A.png");
  EXPECT_TRUE(type->InvokeMethod("GetAssetBundleName", map, std::vector<Value>{Value("UI/B.png")}).at(0).IsNil());
}

}  // namespace
