/*
 * Checks the wrapper around the engine's bundle manifest: its answers before and after loading,
 * the comparison of two manifests, and the saving of raw bytes to the persistent folder. Manifests
 * are built in memory, packed into a bundle and loaded back, so the queries run on data that went
 * through the real loading path. The bundle name is set through a static call, so the fixture sets
 * it before each test and resets it afterwards.
 */
#include "src/assets/Manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/world/World.h"
#include "src/core/Logger.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::AssetBundleManifest;
using engine::Hash128;
using engine::Ref;
using tolva::test::LogCapture;

namespace {

using List = std::vector<std::string>;
using Info = AssetBundleManifest::BundleInfo;

// Gives hashes that are easy to tell apart: all bytes hold the same value, so H(2) equals another
// H(2) and differs from H(3).
Hash128 H(uint8_t b) {
  Hash128 h;
  h.bytes.fill(b);
  return h;
}

// A manifest bundle as the packer writes it.
Ref<AssetBundle> ManifestBundle(const std::vector<Info>& bundles) {
  // The manifest is stored as JSON under the asset name the engine defines for it, and the built
  // bundle is loaded straight from memory, without a file.
  AssetBundleManifest m(bundles);
  engine::BundleWriter w;
  EXPECT_TRUE(w.Add(std::string(AssetBundleManifest::kAssetName), engine::AssetType::AssetBundleManifest, m.ToJson()));
  return AssetBundle::LoadFromMemory(w.Build(), "tolva.sample");
}

// The chain from lua over common to base makes direct and full dependencies differ, and one entry
// has a variant. The order matters: the comparison test changes index 2 and removes the last
// entry.
const std::vector<Info> kBundles = {
    {"lua.assetbundle", H(1), "", {"common.assetbundle"}},
    {"common.assetbundle", H(2), "", {"base.assetbundle"}},
    {"base.assetbundle", H(3), "", {}},
    {"skin.hd.assetbundle", H(4), "hd", {}},
};

class ManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    Manifest::SetManifestBundleName("tolva.sample");
  }
  void TearDown() override {
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
  }
  Manifest Loaded(const std::vector<Info>& bundles) {
    Manifest m;
    // ASSERT macros return without a value and would not compile in a function that returns a
    // Manifest.
    EXPECT_TRUE(m.LoadFromAssetbundle(ManifestBundle(bundles)));
    return m;
  }
  engine::World world_;
};

// Callers may query before anything is loaded: lists are empty, the length is 0 and the hash is
// invalid.
TEST_F(ManifestTest, WithoutAManifestEveryQueryIsEmpty) {
  Manifest m;
  EXPECT_EQ(m.AssetbundleName(), "tolva.sample");
  EXPECT_FALSE(m.assetbundleManifest());
  EXPECT_EQ(m.Length(), 0);
  EXPECT_EQ(m.GetAllAssetBundleNames(), List{});
  EXPECT_EQ(m.GetAllAssetBundlesWithVariant(), List{});
  EXPECT_EQ(m.GetDirectDependencies("lua.assetbundle"), List{});
  EXPECT_EQ(m.GetAllDependencies("lua.assetbundle"), List{});
  EXPECT_FALSE(m.GetAssetBundleHash("lua.assetbundle").isValid());
  EXPECT_TRUE(m.emptyStringArray.empty());
}

TEST_F(ManifestTest, AnswersFromTheLoadedManifest) {
  Manifest m = Loaded(kBundles);
  EXPECT_EQ(m.Length(), 4);
  EXPECT_EQ(m.GetAllAssetBundleNames(),
            (List{"lua.assetbundle", "common.assetbundle", "base.assetbundle", "skin.hd.assetbundle"}));
  EXPECT_EQ(m.GetAllAssetBundlesWithVariant(), List{"skin.hd.assetbundle"});
  EXPECT_EQ(m.GetDirectDependencies("lua.assetbundle"), List{"common.assetbundle"});
  // Dependencies are followed through: lua needs common, which needs base, so both are listed,
  // without lua itself.
  EXPECT_EQ(m.GetAllDependencies("lua.assetbundle"), (List{"common.assetbundle", "base.assetbundle"}));
  EXPECT_EQ(m.GetAssetBundleHash("common.assetbundle"), H(2));
  EXPECT_FALSE(m.GetAssetBundleHash("missing.assetbundle").isValid());
}

TEST_F(ManifestTest, NullBundleIsLoggedAndKeepsThePreviousManifest) {
  Manifest m = Loaded(kBundles);
  LogCapture log;
  // The result tells whether a manifest is held afterwards, not whether this load worked. With
  // four bundles still loaded the null bundle gives true; the same call on an empty Manifest below
  // gives false.
  EXPECT_TRUE(m.LoadFromAssetbundle(Ref<AssetBundle>()));
  EXPECT_EQ(m.Length(), 4);
  EXPECT_EQ(log.Errors(), List{"Manifest LoadFromAssetbundle assetbundle null!"});

  Manifest empty;
  EXPECT_FALSE(empty.LoadFromAssetbundle(Ref<AssetBundle>()));
}

TEST_F(ManifestTest, BundleWithoutTheManifestObjectLeavesNone) {
  engine::BundleWriter w;
  w.Add("Assets/AssetsPackage/a.txt", engine::AssetType::TextAsset, std::string_view("x"));
  Ref<AssetBundle> bundle = AssetBundle::LoadFromMemory(w.Build(), "tolva.sample");
  // Without this fatal check a failed build would quietly test the null bundle case instead.
  ASSERT_TRUE(bundle);
  Manifest m = Loaded(kBundles);
  LogCapture log;
  // A real bundle that lacks the manifest object drops the one held before, so the length falls
  // from 4 to 0, in contrast to a null bundle.
  EXPECT_FALSE(m.LoadFromAssetbundle(bundle));
  EXPECT_EQ(m.Length(), 0);
  EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(ManifestTest, CompareToNamesNewAndChangedBundlesOfTheOther) {
  const Manifest base = Loaded(kBundles);
  EXPECT_EQ(base.CompareTo(base), List{});

  std::vector<Info> added = kBundles;
  added.insert(added.begin() + 1, Info{"new.assetbundle", H(9), "", {}});
  // The result holds names from the argument, so the direction of the call matters.
  EXPECT_EQ(base.CompareTo(Loaded(added)), List{"new.assetbundle"});

  std::vector<Info> changed = kBundles;
  // Index 2 is base.assetbundle, which is reported for its new hash. zero.assetbundle has to be
  // found by its absent name, because looking up an unknown bundle also yields an invalid hash and
  // comparing hashes could miss it.
  changed[2].hash = H(7);
  changed.pop_back();  // only in `base`: not reported
  changed.push_back({"zero.assetbundle", Hash128{}, "", {}});  // new, even with no hash
  EXPECT_EQ(base.CompareTo(Loaded(changed)), (List{"base.assetbundle", "zero.assetbundle"}));

  const Manifest none;
  EXPECT_EQ(base.CompareTo(none), List{});
  EXPECT_EQ(none.CompareTo(base), base.GetAllAssetBundleNames());
}

TEST_F(ManifestTest, SaveToDiskCahceWritesTheKeptBytes) {
  char tmpl[] = "/tmp/tolva-manifest-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  engine::Application::SetPersistentDataPath(root);
  // The test never creates the AssetBundles folder, so saving has to do so.
  const std::string target = root + "/AssetBundles/tolva.sample";

  Manifest m;
  EXPECT_FALSE(m.SaveToDiskCahce());  // nothing kept
  EXPECT_FALSE(fs::exists(target));

  // The zero in the middle shows that the bytes are written by count and not as text that ends
  // there.
  const std::vector<uint8_t> bytes = {'T', 'O', 'L', 'V', 'A', 0, 1, 2};
  m.SaveBytes(bytes);
  EXPECT_TRUE(m.SaveToDiskCahce());
  std::ifstream in(target, std::ios::binary);
  // Stream buffer iterators read the raw bytes without skipping white space, and the empty braces
  // stand for the end iterator.
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);

  // A package name that is no safe file name writes nothing outside the folder.
  Manifest::SetManifestBundleName("../escaped");
  Manifest bad;
  bad.SaveBytes(bytes);
  LogCapture log;
  EXPECT_FALSE(bad.SaveToDiskCahce());
  // Seen from the AssetBundles folder, "../escaped" would land here.
  EXPECT_FALSE(fs::exists(root + "/escaped"));
  EXPECT_EQ(log.Errors().size(), 1u);

  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST_F(ManifestTest, HashesReachScriptsAsText) {
  using engine::Value;
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("Manifest");
  ASSERT_NE(type, nullptr);
  Value m = type->Construct({});
  const auto hash = [&](const char* name) {
    return type->InvokeMethod("GetAssetBundleHash", m, std::vector<Value>{Value(name)}).at(0).AsString();
  };
  // Before a manifest is loaded, scripts still get a text of 32 characters and not nil.
  EXPECT_EQ(hash("lua.assetbundle"), std::string(32, '0'));
  // Loads into the object already held by m, so the same value answers differently from here on.
  type->InvokeMethod("LoadFromAssetbundle", m, std::vector<Value>{Value(ManifestBundle(kBundles))});
  EXPECT_EQ(type->GetProperty(m, "Length").AsInteger(), 4);
  EXPECT_EQ(hash("common.assetbundle"), H(2).ToString());
}

}  // namespace
