// Bundle loading against a plain read of the same file, compressed against
// raw text bundles, and resource map parsing.
//
//   BM_PlainRead        read a 16 MiB scrambled bundle file into memory
//   BM_BundleLoad       the same read, then the bundle opened over the read
//                       buffer through the scrambler's byte overrides (the
//                       requester's path from response bytes to a bundle)
//   BM_RawTextLoad      read a 16 MiB bundle of Lua-like text stored raw,
//                       open it and decode every asset
//   BM_CompressedTextLoad_pool1, _pool2, _poolAll  the same text compressed
//                       at the packer's default level: a smaller read, then
//                       every entry decompressed, on the world's decode pool
//                       limited to 1 thread (the calling one), 2 (a two-core
//                       phone) and every hardware thread
//   BM_ParseResMap      parse a 100,000-line resource map
//
// The summary prints BundleLoad / PlainRead (goal: <= 1.1), compressed /
// raw text load at each pool size (goal: <= 1.5), the compressed file's size
// and the resource map lines parsed per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/SummaryReporter.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleDecodePool.h"
#include "engine/bundle/BundleWriter.h"
#include "host/tools/ContentPacker.h"
#include "engine/world/World.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/ResMap.h"
#include "src/platform/PackTool.h"

namespace {

constexpr size_t kBundleBytes = size_t{16} << 20;
constexpr size_t kEntries = 64;
constexpr int kResMapLines = 100000;

std::string g_bundlePath;
std::string g_rawTextPath;
std::string g_compressedTextPath;
size_t g_compressedTextBytes = 0;
std::string g_resMap;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  bytes.resize(got);
  std::fclose(f);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& file) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
}

// 16 MiB of script-like text in 64 entries.
std::vector<uint8_t> TextBundle(int level) {
  engine::BundleWriter writer;
  const size_t entryBytes = kBundleBytes / kEntries;
  for (size_t i = 0; i < kEntries; ++i) {
    std::string text;
    for (size_t line = 0; text.size() < entryBytes; ++line)
      text += "local v" + std::to_string((line * 2654435761u + i) % 100000) + " = self:Call" +
              std::to_string(line % 97) + "(" + std::to_string(line * i % 1000) + ")  -- step\n";
    text.resize(entryBytes);
    writer.Add("Assets/AssetsPackage/Lua/m" + std::to_string(i) + ".lua.bytes", engine::AssetType::TextAsset,
               std::string_view(text), level);
  }
  std::vector<uint8_t> file = writer.Build();
  PackTool::SimpleEncrypt(file);
  return file;
}

void MakeFixtures(const std::string& folder) {
  g_rawTextPath = folder + "/text_raw.assetbundle";
  WriteFile(g_rawTextPath, TextBundle(0));
  g_compressedTextPath = folder + "/text.assetbundle";
  const std::vector<uint8_t> compressed = TextBundle(ContentPacker::DefaultLevel);
  g_compressedTextBytes = compressed.size();
  WriteFile(g_compressedTextPath, compressed);

  engine::BundleWriter writer;
  const size_t entryBytes = kBundleBytes / kEntries;
  for (size_t i = 0; i < kEntries; ++i) {
    std::vector<uint8_t> data(entryBytes);
    for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>((i * 131 + j * 7) & 0xff);
    writer.Add("Assets/AssetsPackage/Data/blob" + std::to_string(i) + ".bytes", engine::AssetType::TextAsset,
               std::move(data));
  }
  std::vector<uint8_t> file = writer.Build();
  PackTool::SimpleEncrypt(file);
  g_bundlePath = folder + "/data.assetbundle";
  std::FILE* f = std::fopen(g_bundlePath.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);

  g_resMap.reserve(static_cast<size_t>(kResMapLines) * 64);
  for (int i = 0; i < kResMapLines; ++i)
    g_resMap += "ui/panel" + std::to_string(i) + ".assetbundle,0123456789abcdef0123456789abcdef," +
                std::to_string(1000 + i) + "," + std::to_string(i % 2) + "\n";
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> bytes = ReadAll(g_bundlePath);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBundleBytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file read once, then opened where it lies, as the requester does.
engine::Ref<engine::AssetBundle> OpenScrambled(const std::string& path) {
  auto held = std::make_shared<const std::vector<uint8_t>>(ReadAll(path));
  const std::span<const uint8_t> bytes(*held);
  return engine::AssetBundle::LoadFromBuffer(held, bytes, PackTool::SimpleEncryptOverrides(bytes), "data");
}

void BM_BundleLoad(benchmark::State& state) {
  for (auto _ : state) {
    engine::Ref<engine::AssetBundle> bundle = OpenScrambled(g_bundlePath);
    if (!bundle) {
      state.SkipWithError("the bundle did not load");
      break;
    }
    benchmark::DoNotOptimize(bundle.get());
    bundle->Unload(false);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBundleBytes));
}
BENCHMARK(BM_BundleLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void TextLoad(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    engine::Ref<engine::AssetBundle> bundle = OpenScrambled(path);
    if (!bundle || bundle->LoadAllAssets().size() != kEntries) {
      state.SkipWithError("the bundle did not load whole");
      break;
    }
    bundle->Unload(true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBundleBytes));
}
void BM_RawTextLoad(benchmark::State& state) { TextLoad(state, g_rawTextPath); }
BENCHMARK(BM_RawTextLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Registered from main, one per pool size, so each keeps its own summary line.
void CompressedTextLoad(benchmark::State& state, unsigned threads) {
  engine::BundleDecodePool& pool = engine::World::Current()->Service<engine::BundleDecodePool>();
  pool.SetThreadLimit(threads);
  TextLoad(state, g_compressedTextPath);
  pool.SetThreadLimit(engine::BundleDecodePool::HardwareThreads());
}

const std::vector<std::pair<std::string, unsigned>>& PoolSizes() {
  static const std::vector<std::pair<std::string, unsigned>> sizes = {
      {"BM_CompressedTextLoad_pool1", 1},
      {"BM_CompressedTextLoad_pool2", 2},
      {"BM_CompressedTextLoad_poolAll", engine::BundleDecodePool::HardwareThreads()}};
  return sizes;
}

void BM_ParseResMap(benchmark::State& state) {
  ResMap map;
  for (auto _ : state) {
    bool ok = DownloadItem::ParseResMap(g_resMap, map);
    benchmark::DoNotOptimize(ok);
  }
  if (map.size() != static_cast<size_t>(kResMapLines)) state.SkipWithError("the map did not parse whole");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kResMapLines);
}
BENCHMARK(BM_ParseResMap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  engine::World world;  // engine objects belong to a world
  std::string folder = (std::filesystem::temp_directory_path() / "tolva-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  MakeFixtures(folder);
  for (const auto& [name, threads] : PoolSizes())
    benchmark::RegisterBenchmark(name.c_str(), CompressedTextLoad, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);

  auto& s = reporter.seconds;
  if (s.count("BM_PlainRead") && s.count("BM_BundleLoad") && s["BM_PlainRead"] > 0)
    std::printf("bundle load / plain read: %.3f (goal <= 1.1)\n", s["BM_BundleLoad"] / s["BM_PlainRead"]);
  for (const auto& [name, threads] : PoolSizes())
    if (s.count("BM_RawTextLoad") && s.count(name) && s["BM_RawTextLoad"] > 0)
      std::printf("compressed / raw 16 MiB text bundle, every asset decoded, pool of %u: %.3f (goal <= 1.5); %.2f / %.2f ms\n",
                  threads, s[name] / s["BM_RawTextLoad"], s[name] * 1e3, s["BM_RawTextLoad"] * 1e3);
  std::printf("compressed text bundle: %zu bytes (%.1f %% of %zu)\n", g_compressedTextBytes,
              100.0 * static_cast<double>(g_compressedTextBytes) / static_cast<double>(kBundleBytes), kBundleBytes);
  if (s.count("BM_ParseResMap") && s["BM_ParseResMap"] > 0)
    std::printf("res_map parse: %.0f lines per second\n", kResMapLines / s["BM_ParseResMap"]);
  return 0;
}
