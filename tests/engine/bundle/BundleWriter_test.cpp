#include "engine/bundle/BundleWriter.h"

#include <gtest/gtest.h>

#include "engine/bundle/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::AssetType;
using engine::BundleWriter;

TEST(BundleWriter, SameEntriesInAnyOrderGiveTheSameBytes) {
  BundleWriter a, b;
  a.Add("Assets/AssetsPackage/b.txt", AssetType::TextAsset, std::string_view("bee"));
  a.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("ay"));
  a.Add("Assets/AssetsPackage/C.txt", AssetType::TextAsset, std::string_view(""));
  b.Add("Assets/AssetsPackage/C.txt", AssetType::TextAsset, std::string_view(""));
  b.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("ay"));
  b.Add("Assets/AssetsPackage/b.txt", AssetType::TextAsset, std::string_view("bee"));
  EXPECT_EQ(a.Build(), b.Build());
  EXPECT_EQ(a.Build(), a.Build());

  auto bundle = engine::AssetBundle::LoadFromMemory(a.Build());
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Assets/AssetsPackage/C.txt", "Assets/AssetsPackage/a.txt",
                                                                   "Assets/AssetsPackage/b.txt"}));
  auto empty = bundle->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/C.txt");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes().empty());
}

TEST(BundleWriter, RefusesWhatTheReaderWouldRefuse) {
  BundleWriter w;
  ASSERT_TRUE(w.Add("a.txt", AssetType::TextAsset, std::string_view("1")));
  const auto before = w.Build();
  struct Case {
    std::string path;
    AssetType type;
  };
  for (const Case& c : {Case{"a.txt", AssetType::TextAsset}, Case{"", AssetType::TextAsset},
                        Case{"\xFF.txt", AssetType::TextAsset}, Case{std::string(1025, 'x'), AssetType::TextAsset},
                        Case{"b.txt", static_cast<AssetType>(42)}}) {
    tolva::test::LogCapture log;
    EXPECT_FALSE(w.Add(c.path, c.type, std::string_view("2")));
    EXPECT_EQ(log.Errors().size(), 1u);
  }
  EXPECT_EQ(w.size(), 1u);
  EXPECT_EQ(w.Build(), before);
}

TEST(BundleWriter, AnEmptyWriterMakesAnEmptyBundle) {
  auto bundle = engine::AssetBundle::LoadFromMemory(BundleWriter().Build());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}

}  // namespace
