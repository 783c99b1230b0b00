/*
 * Checks that a bundle's bytes depend on its entries and not on the order in which they were
 * added, and that entries the reader would reject are refused on Add and leave the writer
 * unchanged. It also checks that streaming through a sink gives the same bytes as Build, without
 * copying large entries. Several tests load the result through AssetBundle, so writer and reader
 * are held to the same rules.
 */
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
  // Build can be called repeatedly; it neither consumes nor changes the entries.
  EXPECT_EQ(a.Build(), a.Build());

  auto bundle = engine::AssetBundle::LoadFromMemory(a.Build());
  ASSERT_TRUE(bundle);
  // Paths sort by byte value, so the capital C (0x43) comes before a (0x61).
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
  // A repeated path, an empty one, one that is not UTF-8, one a byte too long, and an unknown
  // asset type.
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

TEST(BundleWriter, WriteToStreamsTheBuildBytesAndHandsEntriesOutUncopied) {
  BundleWriter w;
  std::vector<uint8_t> big(3 << 20);
  // The shifted term changes every 8 KiB, so blocks that are swapped or repeated would not match,
  // as they could with the first term alone, which repeats every 256 bytes.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  // Taken before the move, which passes the buffer on without relocating its bytes, so the address
  // stays valid for the comparison in the sink.
  const uint8_t* held = big.data();
  ASSERT_TRUE(w.Add("Assets/AssetsPackage/big.bytes", AssetType::TextAsset, std::move(big)));
  ASSERT_TRUE(w.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("ay")));
  std::vector<uint8_t> streamed;
  bool sawHeldBytes = false;
  ASSERT_TRUE(w.WriteTo([&](std::span<const uint8_t> piece) {
    // A large entry must reach the sink as the writer holds it, never as a second copy.
    sawHeldBytes = sawHeldBytes || (piece.data() == held && piece.size() == (3u << 20));
    streamed.insert(streamed.end(), piece.begin(), piece.end());
    return true;
  }));
  EXPECT_TRUE(sawHeldBytes);
  EXPECT_EQ(streamed, w.Build());
  EXPECT_EQ(streamed.size(), w.fileSize());
  auto bundle = engine::AssetBundle::LoadFromMemory(std::move(streamed));
  ASSERT_TRUE(bundle);
  auto text = bundle->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/big.bytes");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->bytes().size(), 3u << 20);
  EXPECT_EQ(text->bytes()[12345], static_cast<uint8_t>(12345 * 7 + (12345 >> 13)));

  // A sink that fails stops the writing.
  int calls = 0;
  // The first call returns true and the second false; a count of exactly two shows that no further
  // piece is sent after the failure.
  EXPECT_FALSE(w.WriteTo([&](std::span<const uint8_t>) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// No entries is a valid state, not an error: the bundle loads and lists nothing.
TEST(BundleWriter, AnEmptyWriterMakesAnEmptyBundle) {
  auto bundle = engine::AssetBundle::LoadFromMemory(BundleWriter().Build());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}

}  // namespace
