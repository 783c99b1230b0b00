// Update sizes with compressed entries and patches against today's whole-file
// update, the choice of the default compression level, and patch speed.
//
// Printed before the benchmarks (sizes, measured once):
//  - a generated content set (200 Lua files of 20 KiB in 10 bundles and 50
//    PNGs): the fresh install's bytes compressed against raw (goal: >= 30 %
//    smaller), and the bytes an update fetches when one line changed in 5 of
//    the scripts, against the whole changed files of a raw pack (goal: <= 5 %);
//  - the sample (content/sample) updated with a changed greeting and credits
//    (the scripts' change of tolva run's update, without the pictures and
//    tones it adds, which are new files no patch can save);
//  - the 200 scripts' size and packing time at each zstd level, the
//    measurement behind the packer's default level.
// Benchmarks:
//   BM_PatchApply   rebuild a 16 MiB text bundle with one line changed from
//                   the old file and the patch, checking the result's md5
//   BM_DiskWrite    write the same 16 MiB atomically (GameUtility)
// The summary prints PatchApply / DiskWrite.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/SummaryReporter.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/world/World.h"
#include "host/tools/ContentPacker.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/ResMap.h"
#include "src/platform/BinaryPatch.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"
#include "src/platform/PackTool.h"
#include "src/update/PatchApply.h"
#include "src/update/PatchIndex.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Set by main before any fixture is built. All generated content and packs, and the file
// BM_DiskWrite writes, lie below it, so removing this one folder cleans up the run.
std::string g_folder;
// Filled by MakePatchFixture, which main has to call before the benchmarks run. The benchmarks
// only read them, so repeated runs work on the same bytes.
Bytes g_oldBundle, g_newBundle, g_patch;

// A Lua-like script of `size` bytes, different for each seed.
std::string Script(unsigned seed, size_t size) {
  // Seeded from the argument alone, so a seed and size give the same text on every call within a
  // build.
  std::mt19937 rng(seed);
  static const char* kNames[] = {"player", "enemy", "score", "level", "timer", "item", "panel", "button"};
  std::string out = "local M = {}\n\n";
  while (out.size() < size) {
    const char* a = kNames[rng() % 8];
    const char* b = kNames[rng() % 8];
    out += "function M.Update" + std::string(a) + std::to_string(rng() % 200) + "(self, " + b + ")\n  if self." +
           a + " > " + std::to_string(rng() % 1000) + " then\n    self." + b + ":SetValue(" +
           std::to_string(rng() % 100) + ")\n  end\n  return self." + a + "\nend\n\n";
  }
  // The loop stops at the first function that reaches or passes the size, and this cuts the
  // excess. The length is therefore exact, though the text may end in the middle of a function.
  out.resize(size);
  return out;
}

void WriteText(const fs::path& path, const std::string& text) {
  // An ofstream creates the file but not its folders, so they have to exist first.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  // Binary mode keeps the line ends as stored, which the search for "\nend\n" relies on. A file
  // that can't be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 64x64 pictures of noise with some structure, as PNG files.
void WritePng(const fs::path& path, unsigned seed) {
  // Red and blue are ramps that run from 0 to 252 in steps of 4 along x and y. Green is random for
  // each pixel, so a picture can't compress away to almost nothing.
  auto texture = engine::MakeRef<engine::Texture2D>(64, 64);
  std::mt19937 rng(seed);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      texture->SetPixel(x, y, engine::Color((x * 4 % 256) / 255.0f, (rng() % 256) / 255.0f, (y * 4 % 256) / 255.0f, 1));
  const Bytes png = texture->EncodeToPNG();
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

// Packs one version below `out`. Each version gets an app folder of its own, while all share
// `www`, where they end up side by side as v1.0.0 and v1.0.1. That is what lets UpdateBytes
// compare two of them.
bool PackInto(const fs::path& content, const fs::path& out, const std::string& version, int level,
              std::vector<std::string> previous = {}) {
  ContentPacker::Options options;
  options.contentDir = content.string();
  options.appDir = (out / ("app-" + version)).string();
  options.serverDir = (out / "www").string();
  options.version = version;
  options.level = level;
  // Folders of earlier versions. Only the compressed 1.0.1 packs pass one; the raw packs leave it
  // empty and so serve as the whole-file baseline.
  options.previous = std::move(previous);
  ContentPacker packer(options);
  if (!packer.Pack()) std::fprintf(stderr, "pack failed: %s\n", packer.error().c_str());
  return packer.result().files.size() > 0;
}

// Sizes and md5s are taken from the list the pack itself wrote, not from a walk over the folder.
ResMap MapOf(const fs::path& folder) {
  ResMap map;
  DownloadItem::ParseResMap(ReadText(folder / "res_map.txt"), map);
  return map;
}

int64_t Total(const ResMap& map) {
  int64_t total = 0;
  for (const DownloadItem& item : map) total += item.size;
  return total;
}

// Bytes a client on `before` fetches to reach `after`: whole files, or the
// planned patches where the folder has them.
int64_t UpdateBytes(const fs::path& before, const fs::path& after, int* changed = nullptr) {
  const ResMap oldMap = MapOf(before), newMap = MapOf(after);
  PatchIndex index;
  std::string error;
  // A folder without a patch index leaves `index` empty, and the plan then counts whole files.
  if (fs::exists(after / PatchIndex::kFileName)) PatchIndex::Parse(ReadText(after / PatchIndex::kFileName), index, error);
  std::vector<std::string> names;
  for (const DownloadItem& item : newMap) {
    const DownloadItem* old = oldMap.Find(item.name);
    // A file counts when it is new or its md5 differs. Files that exist only in the old version
    // cost nothing to fetch.
    if (!old || old->md5 != item.md5) names.push_back(item.name);
  }
  PatchPlan plan;
  plan.Build(index, names, {}, oldMap, newMap);
  int64_t bytes = 0;
  for (const std::string& name : names) bytes += plan.FetchSize(name, newMap);
  // Counts entries of the resource map, not edited sources: two scripts changed in the same bundle
  // would add one.
  if (changed) *changed = static_cast<int>(names.size());
  return bytes;
}

void GeneratedContentSizes() {
  const fs::path content = fs::path(g_folder) / "generated";
  // Ten folders of 20 scripts. The seed b * 100 + i stays unique because i is below 100;
  // Part2/m7.lua, for example, gets seed 207.
  for (int b = 0; b < 10; ++b)
    for (int i = 0; i < 20; ++i)
      WriteText(content / "Assets/AssetsPackage/Lua" / ("Part" + std::to_string(b)) / ("m" + std::to_string(i) + ".lua"),
                Script(static_cast<unsigned>(b * 100 + i), 20 * 1024));
  for (int j = 0; j < 50; ++j) WritePng(content / "Assets/AssetsPackage/UI" / ("p" + std::to_string(j) + ".png"), j);

  const fs::path raw = fs::path(g_folder) / "raw", packed = fs::path(g_folder) / "packed";
  // Both 1.0.0 packs must be made before the scripts are edited below, since they read the same
  // content folder. Level 0 stores the entries raw.
  if (!PackInto(content, raw, "1.0.0", 0) || !PackInto(content, packed, "1.0.0", ContentPacker::DefaultLevel)) return;
  const int64_t rawInstall = Total(MapOf(raw / "www/v1.0.0"));
  const int64_t packedInstall = Total(MapOf(packed / "www/v1.0.0"));
  std::printf("generated content, fresh install: %lld bytes compressed at level %d, %lld raw: %.1f %% smaller (goal >= 30 %%)\n",
              static_cast<long long>(packedInstall), ContentPacker::DefaultLevel, static_cast<long long>(rawInstall),
              100.0 * (1.0 - static_cast<double>(packedInstall) / static_cast<double>(rawInstall)));

  for (int b = 0; b < 5; ++b) {
    // Takes m7.lua from Part0, Part2, Part4, Part6 and Part8, so the five edits fall into five
    // different folders instead of sharing one.
    const fs::path file = content / "Assets/AssetsPackage/Lua" / ("Part" + std::to_string(b * 2)) / "m7.lua";
    std::string text = ReadText(file);
    // The + 1 steps over the newline that was matched, so the 25 inserted bytes form a line of
    // their own right before the first function's `end`. Everything after them in the script moves
    // by 25 bytes.
    text.insert(text.find("\nend\n") + 1, "  print('one more line')\n");
    WriteText(file, text);
  }
  // The compressed pack needs its own v1.0.0 folder as the previous version, so this can only
  // follow the first pair of packs.
  if (!PackInto(content, raw, "1.0.1", 0) ||
      !PackInto(content, packed, "1.0.1", ContentPacker::DefaultLevel, {(packed / "www/v1.0.0").string()}))
    return;
  int changed = 0;
  const int64_t today = UpdateBytes(raw / "www/v1.0.0", raw / "www/v1.0.1", &changed);
  const int64_t now = UpdateBytes(packed / "www/v1.0.0", packed / "www/v1.0.1");
  std::printf("generated content, one line changed in 5 scripts: %lld bytes fetched, %lld whole raw files (%d files): "
              "%.2f %% (goal <= 5 %%)\n",
              static_cast<long long>(now), static_cast<long long>(today), changed,
              100.0 * static_cast<double>(now) / static_cast<double>(today));
}

void SampleSizes() {
  // Found from this source file's path as the compiler was given it: up from bench to the root,
  // then into content/sample. If that path is relative, the working directory has to match.
  const fs::path sample = fs::path(__FILE__).parent_path().parent_path() / "content/sample";
  const fs::path newer = fs::path(g_folder) / "sample-1.0.1";
  // The edits go to a copy, so the sample in the source tree stays as it is.
  fs::copy(sample, newer, fs::copy_options::recursive);
  const fs::path package = newer / "Assets/AssetsPackage";
  // The old text is read completely before WriteText opens, and thereby truncates, the same file.
  WriteText(package / "Lua/GameMain.lua",
            ReadText(package / "Lua/GameMain.lua") + "GameMain.news = \"This greeting came with the update to 1.0.1.\"\n");
  WriteText(package / "Extras/credits.txt",
            ReadText(package / "Extras/credits.txt") + "Updated in the background with version 1.0.1.\n");
  const fs::path raw = fs::path(g_folder) / "sample-raw", packed = fs::path(g_folder) / "sample-packed";
  if (!PackInto(sample, raw, "1.0.0", 0) || !PackInto(newer, raw, "1.0.1", 0) ||
      !PackInto(sample, packed, "1.0.0", ContentPacker::DefaultLevel) ||
      !PackInto(newer, packed, "1.0.1", ContentPacker::DefaultLevel, {(packed / "www/v1.0.0").string()}))
    return;
  int changed = 0;
  const int64_t today = UpdateBytes(raw / "www/v1.0.0", raw / "www/v1.0.1", &changed);
  const int64_t now = UpdateBytes(packed / "www/v1.0.0", packed / "www/v1.0.1");
  std::printf("sample update (greeting and credits changed): %lld bytes fetched, %lld whole raw files (%d files): %.1f %%\n",
              static_cast<long long>(now), static_cast<long long>(today), changed,
              100.0 * static_cast<double>(now) / static_cast<double>(today));
}

void LevelTable() {
  std::vector<std::string> scripts;
  size_t raw = 0;
  // 200 scripts of 20,480 bytes make 4,096,000 raw bytes, the base of the percentages below.
  for (unsigned i = 0; i < 200; ++i) {
    scripts.push_back(Script(i, 20 * 1024));
    raw += scripts.back().size();
  }
  std::printf("zstd level: stored bytes of the 200 scripts (raw %zu), packing ms, loading ms\n", raw);
  for (int level : {1, 3, 6, 9, 12, 15, 17, 19, 22}) {
    // The clock covers both Add, which is given the level, and Build, so compression is counted
    // whichever of them does it.
    const auto start = Clock::now();
    engine::BundleWriter writer;
    for (size_t i = 0; i < scripts.size(); ++i)
      writer.Add("Assets/AssetsPackage/Lua/m" + std::to_string(i) + ".lua.bytes", engine::AssetType::TextAsset,
                 std::string_view(scripts[i]), level);
    const Bytes file = writer.Build();
    const double packMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto loadStart = Clock::now();
    auto bundle = engine::AssetBundle::LoadFromMemory(file, "lua.assetbundle");
    // A bundle that failed to load counts as 0 assets, so its row is marked as failed instead of
    // ending the table.
    const size_t loaded = bundle ? bundle->LoadAllAssets().size() : 0;
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    // Runs after loadMs is taken, so unloading isn't timed, and before the next level loads a
    // bundle under the same name.
    if (bundle) bundle->Unload(true);
    std::printf("  level %2d: %8zu bytes (%.1f %%), %7.1f ms, %5.1f ms%s\n", level, file.size(),
                100.0 * static_cast<double>(file.size()) / static_cast<double>(raw), packMs, loadMs,
                loaded == scripts.size() ? "" : " (load failed)");
  }
}

void MakePatchFixture() {
  engine::BundleWriter before, after;
  // 64 scripts of 256 KiB give the 16 MiB of text. Level 0 keeps them raw, so the bundles really
  // have that size.
  for (int i = 0; i < 64; ++i) {
    std::string text = Script(static_cast<unsigned>(1000 + i), 256 * 1024);
    before.Add("Assets/AssetsPackage/Lua/m" + std::to_string(i) + ".lua.bytes", engine::AssetType::TextAsset,
               std::string_view(text), 0);
    // Must stay between the two Add calls: `before` gets the script unchanged and `after` the
    // edited one. The other 63 scripts are identical in both bundles.
    if (i == 17) text.insert(text.find("\nend\n") + 1, "  print('one more line')\n");
    after.Add("Assets/AssetsPackage/Lua/m" + std::to_string(i) + ".lua.bytes", engine::AssetType::TextAsset,
              std::string_view(text), 0);
  }
  g_oldBundle = before.Build();
  g_newBundle = after.Build();
  // Both bundles are encrypted in place before the patch is made. The patch thus describes the
  // encrypted bytes, and BM_PatchApply has to start from the encrypted old bundle.
  PackTool::SimpleEncrypt(g_oldBundle);
  PackTool::SimpleEncrypt(g_newBundle);
  g_patch = BinaryPatch::Create(g_oldBundle, g_newBundle, BinaryPatch::kDefaultLevel);
}

void BM_PatchApply(benchmark::State& state) {
  // The expected md5 is computed once outside the timed loop, while hashing each result is part of
  // the measured time.
  const std::string md5 = Md5::Get(g_newBundle);
  for (auto _ : state) {
    std::string error;
    auto out = BinaryPatch::Apply(g_oldBundle, g_patch, g_newBundle.size(), error);
    if (!out || Md5::Get(*out) != md5) {
      state.SkipWithError("the patch did not apply");
      // SkipWithError doesn't leave a range-based loop by itself, so the break is needed.
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_newBundle.size()));
}
// Wall time, as for BM_DiskWrite, where CPU time would leave out waiting for the disk. The ratio
// of the two needs the same clock.
BENCHMARK(BM_PatchApply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiskWrite(benchmark::State& state) {
  // Each iteration writes to the same path, so all but the first replace an existing file.
  const std::string path = g_folder + "/written.assetbundle";
  for (auto _ : state)
    if (!GameUtility::SafeWriteAllBytes(path, g_newBundle)) {
      state.SkipWithError("cannot write");
      break;
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_newBundle.size()));
}
BENCHMARK(BM_DiskWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv. Anything left ends the program before a
  // temporary folder is made.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  engine::World world;
  g_folder = (fs::temp_directory_path() / "tolva-patch-bench-XXXXXX").string();
  // mkdtemp replaces the six trailing X characters in place, so it needs the string's own writable
  // buffer, and g_folder then holds the real name.
  if (!mkdtemp(g_folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  GeneratedContentSizes();
  SampleSizes();
  LevelTable();
  MakePatchFixture();
  std::printf("16 MiB text bundle, one line changed: patch of %zu bytes\n", g_patch.size());

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Comes after the benchmarks because BM_DiskWrite still writes into the folder.
  fs::remove_all(g_folder);

  auto& s = reporter.seconds;
  // A filter on the command line can leave either benchmark out. Checking count first keeps
  // operator[] from adding a zero entry, and the last test prevents a division by zero.
  if (s.count("BM_PatchApply") && s.count("BM_DiskWrite") && s["BM_DiskWrite"] > 0)
    std::printf("patch apply / disk write of the same bytes: %.3f\n", s["BM_PatchApply"] / s["BM_DiskWrite"]);
  return 0;
}
