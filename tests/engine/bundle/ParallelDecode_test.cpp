// tolva-test: threads
// LoadAllAssets decompressing on the world's decode pool: the same bytes at
// every pool size, damaged entries refused one by one, and the pool's runs.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleDecodePool.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace parallel_decode_test {

using engine::AssetBundle;
using engine::AssetType;
using engine::BundleDecodePool;
using engine::BundleWriter;
using Bytes = std::vector<uint8_t>;

Bytes Script(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* kWords[] = {"local ", "function ", "end\n", "return ", "self.", "if ", "then\n", "value",
                                 " = ", "(", ")", ", ", "count", "name", "\n  ", "-- note\n"};
  std::string out;
  while (out.size() < size) out += kWords[rng() % 16];
  out.resize(size);
  return Bytes(out.begin(), out.end());
}

std::string PathOf(size_t i) { return "Assets/AssetsPackage/Lua/m" + std::to_string(100 + i) + ".lua.bytes"; }

// Enough compressed text for LoadAllAssets to use the pool, uneven sizes, a
// raw entry among them.
struct Contents {
  std::vector<Bytes> texts;
  Bytes file;
};

Contents MakeContents(size_t entries) {
  Contents c;
  BundleWriter w;
  for (size_t i = 0; i < entries; ++i) {
    c.texts.push_back(Script(8 * 1024 + i * 7919 % (96 * 1024), static_cast<unsigned>(i)));
    w.Add(PathOf(i), AssetType::TextAsset, c.texts.back(), i == 3 ? 0 : 3);
  }
  c.file = w.Build();
  return c;
}

Bytes TextOf(const engine::Ref<engine::Object>& asset) {
  auto text = asset.As<engine::TextAsset>();
  return text ? text->bytes() : Bytes{0xEE};
}

TEST(ParallelDecode, EveryPoolSizeGivesTheSameAssets) {
  engine::World world;
  const Contents c = MakeContents(24);
  BundleDecodePool& pool = world.Service<BundleDecodePool>();
  for (unsigned threads : {1u, 2u, 3u, BundleDecodePool::HardwareThreads()}) {
    SCOPED_TRACE(threads);
    pool.SetThreadLimit(threads);
    tolva::test::LogCapture log;
    auto bundle = AssetBundle::LoadFromMemory(c.file, "lua.assetbundle");
    ASSERT_TRUE(bundle);
    // One loaded before stays the same object.
    auto early = bundle->LoadAsset(PathOf(5));
    const auto assets = bundle->LoadAllAssets();
    ASSERT_EQ(assets.size(), c.texts.size());
    for (size_t i = 0; i < assets.size(); ++i) EXPECT_EQ(TextOf(assets[i]), c.texts[i]) << i;
    EXPECT_EQ(assets[5].raw(), early.raw());
    EXPECT_TRUE(log.Errors().empty());
    // A second pass gives the objects already made.
    const auto again = bundle->LoadAllAssets();
    ASSERT_EQ(again.size(), assets.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].raw(), assets[i].raw());
    bundle->Unload(true);
  }
}

TEST(ParallelDecode, ADamagedEntryIsRefusedAloneWithOneLine) {
  engine::World world;
  world.Service<BundleDecodePool>().SetThreadLimit(2);
  Contents c = MakeContents(12);
  // Damage the middle of entry 7's frame: its header still checks out, so
  // the bundle opens and only decompressing finds it.
  auto probe = AssetBundle::LoadFromMemory(c.file);
  ASSERT_TRUE(probe);
  const engine::BundleEntry entry = probe->entries()[7];
  ASSERT_TRUE(entry.compressed);
  probe->Unload(true);
  uint64_t payloadOffset = 0;
  for (int b = 0; b < 8; ++b) payloadOffset |= static_cast<uint64_t>(c.file[32 + b]) << (8 * b);
  c.file[payloadOffset + entry.offset + entry.storedSize / 2] ^= 0x40;

  tolva::test::LogCapture log;
  auto bundle = AssetBundle::LoadFromMemory(c.file, "lua.assetbundle");
  ASSERT_TRUE(bundle);
  const auto assets = bundle->LoadAllAssets();
  EXPECT_EQ(assets.size(), c.texts.size() - 1);
  for (const auto& asset : assets) EXPECT_NE(asset->name(), "m107.lua");
  const auto errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot decode " + PathOf(7)), std::string::npos) << errors[0];
  EXPECT_FALSE(bundle->LoadAsset(PathOf(7)));  // still refused, once more
  EXPECT_EQ(log.Errors().size(), 2u);
}

TEST(ParallelDecode, APoolRunsEachIndexOnceAtAnyLimit) {
  BundleDecodePool pool;
  EXPECT_EQ(pool.threadLimit(), BundleDecodePool::HardwareThreads());
  pool.SetThreadLimit(0);
  EXPECT_EQ(pool.threadLimit(), 1u);
  pool.SetThreadLimit(BundleDecodePool::HardwareThreads() + 8);
  EXPECT_EQ(pool.threadLimit(), BundleDecodePool::HardwareThreads());
  // Back-to-back runs of changing sizes and limits: a worker that wakes late
  // must never take an index of the next run.
  for (int run = 0; run < 200; ++run) {
    pool.SetThreadLimit(1 + run % 4);
    const size_t count = static_cast<size_t>(run % 9);
    std::vector<std::atomic<int>> calls(count);
    pool.Run(count, [&](size_t i, engine::EntryDecompressor&) { calls[i].fetch_add(1); });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(calls[i].load(), 1) << "run " << run << " index " << i;
  }
}

}  // namespace parallel_decode_test
