/*
 * Parses a small dependency graph written as JSON and checks what a manifest answers about it:
 * names, variants, hashes, direct and transitive dependencies. The query test and the cycle test
 * share one graph, so a changed entry or order in it can alter the lists expected in both. The
 * remaining tests write a manifest back to JSON and refuse malformed text, where a reason must
 * arrive through the caller's error string.
 */
#include "engine/bundle/AssetBundleManifest.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using engine::AssetBundleManifest;
using engine::Hash128;
using Names = std::vector<std::string>;

// The span borrows the string's memory. A temporary such as m.ToJson() may be passed straight to
// Parse, since it lives until the full expression ends.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// ui depends on common and font; common on base; font on base and on an
// unlisted bundle; a -> b -> c -> a is a cycle; self depends on itself.
constexpr std::string_view kManifest = R"({"bundles": [
  {"name": "ui.assetbundle", "hash": "000102030405060708090A0B0C0D0E0F",
   "dependencies": ["common.assetbundle", "font.assetbundle"]},
  {"name": "common.assetbundle", "dependencies": ["base.assetbundle"]},
  {"name": "font.assetbundle", "dependencies": ["base.assetbundle", "extra.assetbundle"]},
  {"name": "base.assetbundle"},
  {"name": "skin.hd", "variant": "hd"},
  {"name": "a", "dependencies": ["b"]}, {"name": "b", "dependencies": ["c"]}, {"name": "c", "dependencies": ["a"]},
  {"name": "self", "dependencies": ["self", "b"]}
]})";

TEST(AssetBundleManifest, AnswersTheBundleQueries) {
  std::string error;
  auto m = AssetBundleManifest::Parse(Bytes(kManifest), "AssetBundleManifest", error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->GetAllAssetBundles(), (Names{"ui.assetbundle", "common.assetbundle", "font.assetbundle",
                                            "base.assetbundle", "skin.hd", "a", "b", "c", "self"}));
  EXPECT_EQ(m->GetAllAssetBundlesWithVariant(), Names{"skin.hd"});
  // Hex digits are read in either case and written in lower case.
  EXPECT_EQ(m->GetAssetBundleHash("ui.assetbundle").ToString(), "000102030405060708090a0b0c0d0e0f");
  EXPECT_FALSE(m->GetAssetBundleHash("base.assetbundle").isValid());
  EXPECT_FALSE(m->GetAssetBundleHash("unknown").isValid());
  EXPECT_EQ(m->GetDirectDependencies("ui.assetbundle"), (Names{"common.assetbundle", "font.assetbundle"}));
  // The order is depth first: common, then its own base, and after that font. Font leads to base
  // again, which is not repeated, and to extra, which is listed although the manifest has no entry
  // for it.
  EXPECT_EQ(m->GetAllDependencies("ui.assetbundle"),
            (Names{"common.assetbundle", "base.assetbundle", "font.assetbundle", "extra.assetbundle"}));
  EXPECT_TRUE(m->GetAllDependencies("base.assetbundle").empty());
  EXPECT_TRUE(m->GetAllDependencies("unknown").empty());
  EXPECT_TRUE(m->GetDirectDependencies("unknown").empty());
}

TEST(AssetBundleManifest, CyclesEndAndNeverListTheBundleItself) {
  std::string error;
  auto m = AssetBundleManifest::Parse(Bytes(kManifest), "AssetBundleManifest", error);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetAllDependencies("a"), (Names{"b", "c"}));
  EXPECT_EQ(m->GetAllDependencies("c"), (Names{"a", "b"}));
  // The bundle's own name is skipped, then b, c and a follow; a points back to b, which is already
  // listed, so the walk ends.
  EXPECT_EQ(m->GetAllDependencies("self"), (Names{"b", "c", "a"}));
}

TEST(AssetBundleManifest, JsonFormRoundTrips) {
  // The first x carries a hash and the repeated one does not, so the hash check after the round
  // trip also proves which of the two was kept. Parse is stricter and refuses a repeated name.
  AssetBundleManifest m({{"x", Hash128::Compute({}), "", {"y"}}, {"y", {}, "sd", {}}, {"x", {}, "", {}}});
  EXPECT_EQ(m.GetAllAssetBundles(), (Names{"x", "y"}));  // the later duplicate is dropped
  std::string error;
  auto back = AssetBundleManifest::Parse(Bytes(m.ToJson()), "copy", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->ToJson(), m.ToJson());
  EXPECT_EQ(back->GetAssetBundleHash("x"), Hash128::Compute({}));
  EXPECT_EQ(back->GetAllAssetBundlesWithVariant(), Names{"y"});
}

TEST(AssetBundleManifest, RefusesTextThatIsNoManifest) {
  for (std::string_view text : {R"(not json)", R"([])", R"({"bundles": {}})", R"({"bundles": [1]})",
                                R"({"bundles": [{"hash": "00"}]})", R"({"bundles": [{"name": "a"}, {"name": "a"}]})",
                                R"({"bundles": [{"name": "a", "hash": "xyz"}]})",
                                R"({"bundles": [{"name": "a", "dependencies": [""]}]})",
                                R"({"bundles": [{"name": "a", "dependencies": "b"}]})",
                                R"({"bundles": [{"name": "a", "variant": 1}]})"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(AssetBundleManifest::Parse(Bytes(text), "m", error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
