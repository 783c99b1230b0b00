// The resource update against `curl --parallel --parallel-max 5` fetching the
// same files from the same local HTTP server in the same run: 200 files of
// 256 KiB and 2,000 files of 4 KiB.
//
// The update is the real `tolva run` of a small app whose launcher checks,
// confirms and downloads, and quits when the restarted launcher finds nothing
// more to do; its time is the updater's own "Update use {0}ms" log line (the
// download passes only, without start-up and finish). Prints
// update / curl for both sets, and for the small files also the update's time
// against the bound of five transfers per frame at 120 frames per second
// (each transfer needs at least one frame, so N files need N / 5 frames).
//
// Needs the tolva program (found beside or above this program) and curl:
//   cmake -B build -DTOLVA_BENCH=ON -DCMAKE_BUILD_TYPE=Release && cmake --build build
//   build/bench/update_bench
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "host/tools/ContentPacker.h"
#include "host/tools/ContentServer.h"
#include "src/platform/Md5.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTransfersPerFrame = 5;
constexpr int kFramesPerSecond = 120;

const char* kLauncher = R"(
-- Bench launcher: every prompt answered at once; quits once nothing is left.
LauncherMain = {}
local updater
function LauncherMain.ShowCheck(title, message, button, flag) LauncherMain[flag] = true end
function LauncherMain.GetTargetVersionSuccess(version) updater:StartCheckUpdate() end
function LauncherMain.UpdateFinish(restart) engine.Application.Quit(0) end
function LauncherMain.OnApplicationPause() end
function LauncherMain.OnApplicationFocus() end
Setting.SERVER_RESOURCE_ADDR = RunOptions.server
updater = engine.GameObject("Launcher"):AddComponent(AssetbundleUpdater)
updater:StartR()
updater:GetTargetVersion("version.txt")
)";

std::optional<fs::path> FindTolva() {
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (; !dir.empty(); dir = dir.parent_path()) {
    if (::access((dir / "tolva").c_str(), X_OK) == 0 && fs::is_regular_file(dir / "tolva")) return dir / "tolva";
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program to its end with its output into `log`; returns its exit status.
int RunProgram(const std::vector<std::string>& args, const fs::path& log) {
  std::string command;
  for (const std::string& a : args) {
    command += "'";
    for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' ";
  }
  command += "> '" + log.string() + "' 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An app at 1.0.0 and a server whose 1.0.1 adds `count` files of `size` bytes.
struct UpdateSet {
  UpdateSet(int count, size_t size) : count(count) {
    char pattern[] = "/tmp/tolva-update-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    root = pattern;
    WriteFile(root / "content/Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua", kLauncher);
    WriteFile(root / "content/Assets/AssetsPackage/Lua/GameMain.lua", "GameMain = {}\n");
    ContentPacker packer({(root / "content").string(), (root / "app").string(), (root / "www").string(), "1.0.0"});
    if (!packer.Pack()) {
      std::fprintf(stderr, "pack failed: %s\n", packer.error().c_str());
      return;
    }
    // 1.0.1: the same map plus the bench files (not bundles: the update
    // fetches and installs them without opening them).
    fs::copy(root / "www/v1.0.0", root / "www/v1.0.1", fs::copy_options::recursive);
    std::string map = ReadFile(root / "www/v1.0.1/res_map.txt");
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (int i = 0; i < count; ++i) {
      for (char& c : bytes) c = static_cast<char>(random());
      char name[32];
      std::snprintf(name, sizeof name, "bench_%04d.bytes", i);
      WriteFile(root / "www/v1.0.1" / name, bytes);
      map += std::string(name) + "," + Md5::Get(bytes) + "," + std::to_string(size) + ",0\n";
      names.push_back(name);
    }
    WriteFile(root / "www/v1.0.1/res_map.txt", map);
    WriteFile(root / "www/version.txt", "1.0.1");
    ok = true;
  }
  ~UpdateSet() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }

  // Milliseconds of the updater's download passes, or nothing when the run failed.
  std::optional<double> RunUpdate(const fs::path& tolva, const std::string& url) {
    std::error_code ec;
    fs::remove_all(root / "data", ec);
    fs::remove(root / "run.log", ec);
    int status =
        RunProgram({tolva.string(), "run", "--app", (root / "app").string(), "--data", (root / "data").string(),
                    "--server", url, "--yes", "--max-seconds", "600", "--log", (root / "run.log").string()},
                   root / "run.out");
    std::smatch m;
    const std::string log = ReadFile(root / "run.log");
    static const std::regex kUpdateLine("Update use ([0-9]+)ms");
    if (status != 0 || !std::regex_search(log, m, kUpdateLine)) {
      std::fprintf(stderr, "tolva run failed (status %d):\n%s\n", status, ReadFile(root / "run.out").c_str());
      return std::nullopt;
    }
    return std::stod(m[1]);
  }

  // Milliseconds of curl fetching the same files, five at a time.
  std::optional<double> RunCurl(const std::string& url) {
    std::error_code ec;
    fs::remove_all(root / "curl", ec);
    fs::create_directories(root / "curl");
    std::string config;
    for (const std::string& name : names)
      config += "url = \"" + url + "v1.0.1/" + name + "\"\noutput = \"" + (root / "curl" / name).string() + "\"\n";
    WriteFile(root / "curl.conf", config);
    auto start = Clock::now();
    int status = RunProgram({"curl", "--silent", "--fail", "--parallel", "--parallel-max",
                             std::to_string(kTransfersPerFrame), "--config", (root / "curl.conf").string()},
                            root / "curl.out");
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (status != 0) {
      std::fprintf(stderr, "curl failed (status %d):\n%s\n", status, ReadFile(root / "curl.out").c_str());
      return std::nullopt;
    }
    return ms;
  }

  int count;
  fs::path root;
  std::vector<std::string> names;
  bool ok = false;
};

std::map<std::string, double> g_ratios;

void RunSet(benchmark::State& state, int count, size_t size, const std::string& label) {
  std::optional<fs::path> tolva = FindTolva();
  if (!tolva) {
    state.SkipWithError("the tolva program was not found beside or above this program");
    return;
  }
  UpdateSet set(count, size);
  if (!set.ok) {
    state.SkipWithError("could not build the update");
    return;
  }
  ContentServer server((set.root / "www").string());
  if (!server.Start(0)) {
    state.SkipWithError(("content server: " + server.error()).c_str());
    return;
  }
  double updateMs = 0, curlMs = 0;
  for (auto _ : state) {
    std::optional<double> update = set.RunUpdate(*tolva, server.url());
    std::optional<double> curl = set.RunCurl(server.url());
    if (!update || !curl) {
      state.SkipWithError("a run failed (see above)");
      break;
    }
    updateMs += *update;
    curlMs += *curl;
    state.SetIterationTime(*update / 1000.0);
  }
  server.Stop();
  if (state.iterations() == 0 || curlMs <= 0) return;
  state.counters["curl_ms"] = curlMs / static_cast<double>(state.iterations());
  state.counters["update_ms"] = updateMs / static_cast<double>(state.iterations());
  g_ratios[label + ": update / curl --parallel-max 5"] = updateMs / curlMs;
  if (size <= 4096) {
    const double boundMs = 1000.0 * count / (kTransfersPerFrame * kFramesPerSecond);
    g_ratios[label + ": update / bound of 5 transfers per frame at 120 fps"] =
        updateMs / static_cast<double>(state.iterations()) / boundMs;
  }
}

void BM_Update200Files256KiB(benchmark::State& state) { RunSet(state, 200, 256 * 1024, "200 x 256 KiB"); }
BENCHMARK(BM_Update200Files256KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Update2000Files4KiB(benchmark::State& state) { RunSet(state, 2000, 4 * 1024, "2000 x 4 KiB"); }
BENCHMARK(BM_Update2000Files4KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [what, ratio] : g_ratios) std::printf("%s: %.2f\n", what.c_str(), ratio);
  benchmark::Shutdown();
  return 0;
}
