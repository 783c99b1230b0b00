// The resource update against its baselines, measured in the same run:
//
//  - the update's download phase (the updater's own "Update use {0}ms" line)
//    of 200 x 256 KiB and 2,000 x 4 KiB against `curl --parallel
//    --parallel-max 5` fetching the same files followed by one `sync -f` of
//    the target folder, both from nginx (Debian's) serving the same folder;
//  - 20,000 x 4 KiB: the last 2,000 files against the first 2,000 (linear
//    cost per file);
//  - the longest main-thread frame during the 2,000-file update against two
//    frame budgets at 120 frames per second;
//  - peak resident memory of the updating process (20 files of 16 MiB)
//    against 64 MiB;
//  - the up-to-date sample's cold start (process start to GameMain.Start)
//    against 80 ms and its exit against 10 ms;
//  - the content server (`tolva serve`) against nginx for 2,000 x 4 KiB
//    fetched by curl with 5 parallel transfers.
// Every figure is printed as a ratio to its baseline or goal (goal met: <= 1).
//
// Needs the tolva program (found beside or above this program), curl, sync
// and nginx (started here on a free loopback port, stopped after):
//   cmake -B build -DTOLVA_BENCH=ON -DCMAKE_BUILD_TYPE=Release && cmake --build build
//   build/bench/update_bench
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include <thread>
#include <vector>

#include "host/tools/ContentPacker.h"
#include "host/tools/ContentServer.h"
#include "src/platform/Md5.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kParallel = 5;
constexpr double kFrameBudgetMs = 1000.0 / 120.0;

// Answers every prompt at once and quits once the restarted launcher finds
// nothing more to do. While the pass runs it notes the longest frame and the
// times the first and the last 2,000 files took, and prints them as
// "BENCH name value" lines.
const char* kLauncher = R"(
LauncherMain = {}
local updater
local Time = engine.Time
function LauncherMain.ShowCheck(title, message, button, flag) LauncherMain[flag] = true end
function LauncherMain.GetTargetVersionSuccess(version) updater:StartCheckUpdate() end
function LauncherMain.UpdateFinish(restart) engine.Application.Quit(0) end
function LauncherMain.OnApplicationPause() end
function LauncherMain.OnApplicationFocus() end
Setting.SERVER_RESOURCE_ADDR = RunOptions.server
updater = engine.GameObject("Launcher"):AddComponent(AssetbundleUpdater)
local t0, tFirst, tLastStart, maxFrame, lastText = nil, nil, nil, 0, nil
-- The status text is set once in every frame of the pass: the time between
-- two of them is a frame.
updater:SetDeleSetText(function(text)
  local k, n = text:match("%((%d+)/(%d+)%)$")
  if not k then return end
  k, n = tonumber(k), tonumber(n)
  local now = Time.realtimeSinceStartup
  if lastText then maxFrame = math.max(maxFrame, now - lastText) end
  lastText = now
  t0 = t0 or now
  if not tFirst and k >= math.min(2000, n) then tFirst = now end
  if not tLastStart and k >= n - 2000 then tLastStart = now end
  if k == n and tFirst and tLastStart then
    print(string.format("BENCH first2000 %.1f", (tFirst - t0) * 1000))
    print(string.format("BENCH last2000 %.1f", (now - tLastStart) * 1000))
    print(string.format("BENCH maxframe %.2f", maxFrame * 1000))
    tFirst = nil
    t0 = 1e300
  end
end)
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

// A finished child: its status, the times its output lines arrived (since
// the fork) and its peak resident memory.
struct Finished {
  int status = -1;
  std::vector<std::pair<double, std::string>> lines;  // ms since start, line
  double endMs = 0;
  long maxRssKb = 0;
  std::optional<double> LineMs(const std::string& fragment) const {
    for (const auto& [ms, line] : lines)
      if (line.find(fragment) != std::string::npos) return ms;
    return std::nullopt;
  }
  std::string Output() const {
    std::string all;
    for (const auto& [ms, line] : lines) all += line + "\n";
    return all;
  }
};

Finished Spawn(const std::vector<std::string>& args, bool keepOutput = true) {
  Finished result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    pending.append(buf, static_cast<size_t>(n));
    size_t at;
    while ((at = pending.find('\n')) != std::string::npos) {
      if (keepOutput) result.lines.emplace_back(ms, pending.substr(0, at));
      pending.erase(0, at + 1);
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  result.endMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// nginx serving `root` on a free loopback port, from a configuration in a temporary folder.
class Nginx {
 public:
  explicit Nginx(const fs::path& root) {
    char pattern[] = "/tmp/tolva-bench-nginx-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    prefix_ = pattern;
    port_ = FreePort();
    const std::string p = prefix_.string();
    WriteFile(prefix_ / "nginx.conf",
              "daemon off;\nmaster_process on;\nworker_processes 2;\nuser root;\npid " + p + "/nginx.pid;\n"
              "error_log " + p + "/error.log;\nevents { worker_connections 1024; }\n"
              "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
              "  default_type application/octet-stream;\n  client_body_temp_path " + p + "/body;\n"
              "  proxy_temp_path " + p + "/proxy;\n  fastcgi_temp_path " + p + "/fastcgi;\n"
              "  uwsgi_temp_path " + p + "/uwsgi;\n  scgi_temp_path " + p + "/scgi;\n"
              "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + ";\n    root " + root.string() +
              ";\n  }\n}\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("nginx", "nginx", "-p", p.c_str(), "-c", (p + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !Accepts(port_)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ok_ = Accepts(port_);
  }
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);  // a fast shutdown of the master and its workers
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!prefix_.empty()) fs::remove_all(prefix_, ec);
  }
  bool ok() const { return ok_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string log() const { return ReadFile(prefix_ / "error.log"); }

 private:
  fs::path prefix_;
  int port_ = -1;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// An app at 1.0.0 and a server folder whose 1.0.1 adds `count` files of `size` bytes.
struct UpdateSet {
  UpdateSet(int count, size_t size) {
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
    // fetches and installs them without opening them), a hundred per folder.
    fs::copy(root / "www/v1.0.0", root / "www/v1.0.1", fs::copy_options::recursive);
    std::string map = ReadFile(root / "www/v1.0.1/res_map.txt");
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (int i = 0; i < count; ++i) {
      for (char& c : bytes) c = static_cast<char>(random());
      char name[48];
      std::snprintf(name, sizeof name, "bench/d%03d/f%05d.bytes", i / 100, i);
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
    // TOLVA_BENCH_KEEP=1 keeps the folder (and the last run's log, run.log) for a look.
    if (std::getenv("TOLVA_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", root.c_str());
    else if (!root.empty()) fs::remove_all(root, ec);
  }

  // The whole run of the update, or nothing when it failed.
  std::optional<Finished> RunUpdate(const fs::path& tolva, const std::string& url) {
    std::error_code ec;
    fs::remove_all(root / "data", ec);
    fs::remove(root / "run.log", ec);  // the log is appended to
    Finished run = Spawn({tolva.string(), "run", "--app", (root / "app").string(), "--data",
                          (root / "data").string(), "--server", url, "--yes", "--max-seconds", "900", "--log",
                          (root / "run.log").string()});
    static const std::regex kUpdateLine("Update use ([0-9]+)ms");
    std::smatch m;
    const std::string log = ReadFile(root / "run.log");
    if (run.status != 0 || !std::regex_search(log, m, kUpdateLine)) {
      std::fprintf(stderr, "tolva run failed (status %d):\n%s\n", run.status, run.Output().c_str());
      return std::nullopt;
    }
    updateMs = std::stod(m[1]);
    return run;
  }

  // Milliseconds of curl fetching the same files five at a time, and of the
  // sync -f that makes them durable when `sync` is set.
  std::optional<double> RunCurl(const std::string& url, bool sync) {
    std::error_code ec;
    fs::remove_all(root / "curl", ec);
    fs::create_directories(root / "curl");
    std::string config;
    for (const std::string& name : names)
      config += "url = \"" + url + "v1.0.1/" + name + "\"\noutput = \"" + (root / "curl" / name).string() + "\"\n";
    WriteFile(root / "curl.conf", config);
    const auto start = Clock::now();
    Finished curl = Spawn({"curl", "--silent", "--fail", "--create-dirs", "--parallel", "--parallel-max",
                           std::to_string(kParallel), "--config", (root / "curl.conf").string()});
    if (curl.status == 0 && sync) curl = Spawn({"sync", "-f", (root / "curl").string()});
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (curl.status != 0) {
      std::fprintf(stderr, "curl or sync failed (status %d):\n%s\n", curl.status, curl.Output().c_str());
      return std::nullopt;
    }
    return ms;
  }

  static std::optional<double> Bench(const Finished& run, const std::string& name) {
    for (const auto& [ms, line] : run.lines) {
      const size_t at = line.find("BENCH " + name + " ");
      if (at != std::string::npos) return std::stod(line.substr(at + 7 + name.size()));
    }
    return std::nullopt;
  }

  fs::path root;
  std::vector<std::string> names;
  double updateMs = 0;
  bool ok = false;
};

std::map<std::string, double> g_ratios;

// The best of `runs` for each side (both sides measured in turn, in one run).
void DownloadPhase(benchmark::State& state, int count, size_t size, const std::string& label, int runs) {
  std::optional<fs::path> tolva = FindTolva();
  if (!tolva) return state.SkipWithError("the tolva program was not found beside or above this program");
  UpdateSet set(count, size);
  if (!set.ok) return state.SkipWithError("could not build the update");
  Nginx nginx(set.root / "www");
  if (!nginx.ok()) return state.SkipWithError(("nginx did not start: " + nginx.log()).c_str());
  for (auto _ : state) {
    double best = 1e300, bestRef = 1e300, maxFrame = 0;
    for (int i = 0; i < runs; ++i) {
      std::optional<Finished> run = set.RunUpdate(*tolva, nginx.url());
      std::optional<double> ref = set.RunCurl(nginx.url(), true);
      if (!run || !ref) return state.SkipWithError("a run failed (see above)");
      best = std::min(best, set.updateMs);
      bestRef = std::min(bestRef, *ref);
      if (std::optional<double> frame = UpdateSet::Bench(*run, "maxframe")) maxFrame = std::max(maxFrame, *frame);
    }
    state.SetIterationTime(best / 1000.0);
    state.counters["update_ms"] = best;
    state.counters["curl_sync_ms"] = bestRef;
    g_ratios[label + ": update download phase / (curl --parallel-max 5 + sync -f), goal <= " +
             (size > 4096 ? "1.5" : "2")] = best / bestRef;
    if (count == 2000) {
      state.counters["max_frame_ms"] = maxFrame;
      g_ratios["2000 x 4 KiB: longest main-thread frame / two frame budgets at 120 fps, goal < 1"] =
          maxFrame / (2 * kFrameBudgetMs);
    }
  }
}

void BM_Update200Files256KiB(benchmark::State& state) { DownloadPhase(state, 200, 256 * 1024, "200 x 256 KiB", 3); }
BENCHMARK(BM_Update200Files256KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Update2000Files4KiB(benchmark::State& state) { DownloadPhase(state, 2000, 4 * 1024, "2000 x 4 KiB", 3); }
BENCHMARK(BM_Update2000Files4KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Update20000Files4KiB(benchmark::State& state) {
  std::optional<fs::path> tolva = FindTolva();
  if (!tolva) return state.SkipWithError("the tolva program was not found beside or above this program");
  UpdateSet set(20000, 4 * 1024);
  if (!set.ok) return state.SkipWithError("could not build the update");
  Nginx nginx(set.root / "www");
  if (!nginx.ok()) return state.SkipWithError("nginx did not start");
  for (auto _ : state) {
    std::optional<Finished> run = set.RunUpdate(*tolva, nginx.url());
    if (!run) return state.SkipWithError("the run failed (see above)");
    const std::optional<double> first = UpdateSet::Bench(*run, "first2000");
    const std::optional<double> last = UpdateSet::Bench(*run, "last2000");
    if (!first || !last || *first <= 0) return state.SkipWithError("no per-file timing lines");
    state.SetIterationTime(set.updateMs / 1000.0);
    state.counters["first2000_ms"] = *first;
    state.counters["last2000_ms"] = *last;
    g_ratios["20000 x 4 KiB: last 2,000 files / first 2,000 files, goal <= 1.2"] = *last / *first;
  }
}
BENCHMARK(BM_Update20000Files4KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpdatePeakMemory20Files16MiB(benchmark::State& state) {
  std::optional<fs::path> tolva = FindTolva();
  if (!tolva) return state.SkipWithError("the tolva program was not found beside or above this program");
  UpdateSet set(20, 16 << 20);
  if (!set.ok) return state.SkipWithError("could not build the update");
  Nginx nginx(set.root / "www");
  if (!nginx.ok()) return state.SkipWithError("nginx did not start");
  for (auto _ : state) {
    std::optional<Finished> run = set.RunUpdate(*tolva, nginx.url());
    if (!run) return state.SkipWithError("the run failed (see above)");
    state.SetIterationTime(set.updateMs / 1000.0);
    state.counters["peak_rss_mib"] = static_cast<double>(run->maxRssKb) / 1024.0;
    g_ratios["20 x 16 MiB: peak resident memory / 64 MiB, goal < 1"] = static_cast<double>(run->maxRssKb) / (64 * 1024);
  }
}
BENCHMARK(BM_UpdatePeakMemory20Files16MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The sample packed as the app and as the server's current version (so it
// is up to date), run once, then started again: the time from the process's
// start to GameMain.Start, and from the game's last line to the end of the
// process.
void BM_SampleColdStartAndExit(benchmark::State& state) {
  std::optional<fs::path> tolva = FindTolva();
  if (!tolva) return state.SkipWithError("the tolva program was not found beside or above this program");
  char pattern[] = "/tmp/tolva-start-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
  const fs::path root = pattern;
  const fs::path sample = fs::path(__FILE__).parent_path().parent_path() / "content/sample";
  ContentPacker packer({sample.string(), (root / "app").string(), (root / "www").string(), "1.0.0"});
  if (!packer.Pack()) return state.SkipWithError(("pack failed: " + packer.error()).c_str());
  ContentServer server((root / "www").string());
  if (!server.Start(0)) return state.SkipWithError("the content server did not start");
  const std::vector<std::string> args = {tolva->string(), "run", "--app", (root / "app").string(), "--data",
                                         (root / "data").string(), "--server", server.url(), "--yes",
                                         "--headless", "--max-seconds", "120"};
  Finished first = Spawn(args);
  if (first.status != 0) {
    std::fprintf(stderr, "%s\n", first.Output().c_str());
    return state.SkipWithError("the first run failed");
  }
  for (auto _ : state) {
    double bestStart = 1e300, bestExit = 1e300;
    for (int i = 0; i < 5; ++i) {
      Finished run = Spawn(args);
      const std::optional<double> started = run.LineMs("GameMain runs with resources");
      const std::optional<double> ends = run.LineMs("GameMain ends after");
      if (run.status != 0 || !started || !ends || run.LineMs("本次更新需要下载")) {
        std::fprintf(stderr, "%s\n", run.Output().c_str());
        return state.SkipWithError("a run failed, or the sample was not up to date");
      }
      bestStart = std::min(bestStart, *started);
      bestExit = std::min(bestExit, run.endMs - *ends);
    }
    state.SetIterationTime(bestStart / 1000.0);
    state.counters["start_ms"] = bestStart;
    state.counters["exit_ms"] = bestExit;
    g_ratios["sample cold start to GameMain.Start / 80 ms, goal < 1"] = bestStart / 80.0;
    g_ratios["sample exit / 10 ms, goal < 1"] = bestExit / 10.0;
  }
  server.Stop();
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_SampleColdStartAndExit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ServeAgainstNginx2000Files4KiB(benchmark::State& state) {
  UpdateSet set(2000, 4 * 1024);
  if (!set.ok) return state.SkipWithError("could not build the files");
  Nginx nginx(set.root / "www");
  if (!nginx.ok()) return state.SkipWithError("nginx did not start");
  ContentServer server((set.root / "www").string());
  if (!server.Start(0)) return state.SkipWithError(("content server: " + server.error()).c_str());
  for (auto _ : state) {
    double serve = 1e300, reference = 1e300;
    for (int i = 0; i < 3; ++i) {
      std::optional<double> a = set.RunCurl(server.url(), false);
      std::optional<double> b = set.RunCurl(nginx.url(), false);
      if (!a || !b) return state.SkipWithError("curl failed (see above)");
      serve = std::min(serve, *a);
      reference = std::min(reference, *b);
    }
    state.SetIterationTime(serve / 1000.0);
    state.counters["serve_ms"] = serve;
    state.counters["nginx_ms"] = reference;
    g_ratios["2000 x 4 KiB by curl --parallel-max 5: tolva serve / nginx, goal <= 1.5"] = serve / reference;
  }
}
BENCHMARK(BM_ServeAgainstNginx2000Files4KiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [what, ratio] : g_ratios) std::printf("%s: %.2f\n", what.c_str(), ratio);
  benchmark::Shutdown();
  return 0;
}
