// Packing a content folder that holds one large asset, against reading the
// file and writing it twice (the two outputs every pack writes).
//
//   BM_ReadWriteTwice  read a 128 MiB file, write it to two files
//   BM_Pack            tolva pack's packer on a content folder with that file
//
// The summary prints Pack / ReadWriteTwice and how many copies of the asset
// the first pack held in memory at its peak (goal: <= 1.2; the bundle is
// streamed to disk from its entry, so only the asset itself is resident).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/SummaryReporter.h"
#include "engine/world/World.h"
#include "host/tools/ContentPacker.h"
#include "src/platform/GameUtility.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kAssetBytes = size_t{128} << 20;

std::string g_folder;

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Written a mebibyte at a time, so making the fixture doesn't raise the peak.
bool MakeFixture() {
  const fs::path assets = fs::path(g_folder) / "content" / "Assets" / "AssetsPackage" / "Data";
  std::error_code ec;
  fs::create_directories(assets, ec);
  std::FILE* f = std::fopen((assets / "blob.bytes").c_str(), "wb");
  if (!f) return false;
  std::vector<uint8_t> block(size_t{1} << 20);
  for (size_t done = 0; done < kAssetBytes; done += block.size()) {
    for (size_t j = 0; j < block.size(); ++j) block[j] = static_cast<uint8_t>(((done + j) * 2654435761u) >> 13);
    std::fwrite(block.data(), 1, block.size(), f);
  }
  return std::fclose(f) == 0;
}

bool PackOnce() {
  ContentPacker::Options options;
  options.contentDir = g_folder + "/content";
  options.appDir = g_folder + "/app";
  options.serverDir = g_folder + "/www";
  options.version = "1.0.0";
  // Stored raw: this measures the packer's streaming of bundles to disk, not
  // compression (patch_bench measures that).
  options.level = 0;
  ContentPacker packer(options);
  return packer.Pack();
}

void BM_ReadWriteTwice(benchmark::State& state) {
  const std::string source = g_folder + "/content/Assets/AssetsPackage/Data/blob.bytes";
  for (auto _ : state) {
    auto bytes = GameUtility::SafeReadAllBytes(source);
    if (!bytes || !GameUtility::SafeWriteAllBytes(g_folder + "/copy1", *bytes) ||
        !GameUtility::SafeWriteAllBytes(g_folder + "/copy2", *bytes)) {
      state.SkipWithError("cannot copy the file");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kAssetBytes));
}
BENCHMARK(BM_ReadWriteTwice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pack(benchmark::State& state) {
  for (auto _ : state)
    if (!PackOnce()) {
      state.SkipWithError("the pack failed");
      break;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kAssetBytes));
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  engine::World world;
  g_folder = (fs::temp_directory_path() / "tolva-pack-bench-XXXXXX").string();
  if (!mkdtemp(g_folder.data()) || !MakeFixture()) {
    std::perror("fixture");
    return 1;
  }
  // The first pack, before anything else has raised the peak.
  const long before = PeakResidentKiB();
  if (!PackOnce()) {
    std::fprintf(stderr, "the pack failed\n");
    return 1;
  }
  const double copies = static_cast<double>(PeakResidentKiB() - before) * 1024.0 / kAssetBytes;

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_folder, ec);

  auto& s = reporter.seconds;
  if (s.count("BM_Pack") && s.count("BM_ReadWriteTwice") && s["BM_ReadWriteTwice"] > 0)
    std::printf("pack / read and write twice: %.3f\n", s["BM_Pack"] / s["BM_ReadWriteTwice"]);
  std::printf("copies of the asset resident at the pack's peak: %.2f (goal <= 1.2)\n", copies);
  return 0;
}
