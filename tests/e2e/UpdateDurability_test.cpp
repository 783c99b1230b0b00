// tolva-test: threads
// The real `tolva run` killed at random moments of an update of 2,000 small
// files, again and again: every file it has recorded is on disk with its
// md5, and the last run completes with the server's bytes. A 64 MiB file
// killed half-way is continued with a range request (the content server's
// log shows it) and ends equal to the server's.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "host/tools/ContentServer.h"
#include "src/platform/Md5.h"
#include "src/update/DownloadPass.h"
#include "src/update/FileInstaller.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using tolva::test::ChildProcess;
using tolva::test::LogCapture;
using tolva::test::ReadFile;
using tolva::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Answers every prompt at once; quits once the restarted launcher finds nothing to fetch.
constexpr const char* kDurabilityLauncher = R"(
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

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An app at 1.0.0 and a server folder whose 1.0.1 adds the given files.
class UpdateDurabilityTest : public ::testing::Test {
 protected:
  void Build(int count, size_t size) {
    const fs::path content = tmp_.Path("content");
    WriteBytes(content / "Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua", kDurabilityLauncher);
    WriteBytes(content / "Assets/AssetsPackage/Lua/GameMain.lua", "GameMain = {}\n");
    ChildProcess pack(TOLVA_BINARY, {"pack", content.string(), "--out", tmp_.Path("app"), "--server-out",
                                     tmp_.Path("www"), "--version", "1.0.0"});
    ASSERT_EQ(pack.Run(60s), 0) << pack.output();
    const fs::path next = tmp_.Path("www/v1.0.1");
    fs::copy(tmp_.Path("www/v1.0.0"), next, fs::copy_options::recursive);
    std::string map = ReadFile(next / "res_map.txt");
    std::mt19937 random(17);
    std::string bytes(size, '\0');
    for (int i = 0; i < count; ++i) {
      for (char& c : bytes) c = static_cast<char>(random());
      const std::string name = "files/f" + std::to_string(i) + ".bytes";
      WriteBytes(next / name, bytes);
      const std::string md5 = Md5::Get(bytes);
      map += name + "," + md5 + "," + std::to_string(size) + ",0\n";
      files_[name] = md5;
    }
    WriteBytes(next / "res_map.txt", map);
    WriteBytes(tmp_.Path("www/version.txt"), "1.0.1");
  }

  std::vector<std::string> RunArgs(const std::string& url) const {
    return {"run", "--app", tmp_.Path("app"), "--data", tmp_.Path("data"), "--server", url, "--yes",
            "--max-seconds", "100"};
  }
  fs::path Installed(const std::string& name) const { return fs::path(tmp_.Path("data")) / "AssetBundles" / name; }

  // Every entry the killed run recorded (both forms) names a file on disk with that md5.
  size_t ExpectRecordsTrue() {
    engine::PlayerPrefs::Open(tmp_.Path("data"));
    std::map<std::string, std::string> records;
    DownloadPass pass("localversion_map", 5);
    DownloadPass::ParseRecords(pass.LoadRecords(), records);
    engine::PlayerPrefs::Open("");
    for (const auto& [name, md5] : records) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Md5::GetByFilePath(Installed(name).string()), md5);
    }
    return records.size();
  }

  TempDir tmp_{"tolva-update-durability"};
  std::map<std::string, std::string> files_;
};

TEST_F(UpdateDurabilityTest, KilledAtRandomMomentsOfA2000FileUpdateItResumesExactly) {
  Build(2000, 4096);
  ContentServerLimits paced;
  paced.sendBytesPerSecond = 4 << 20;  // about two seconds for the files, so kills land mid-way
  ContentServer server(tmp_.Path("www"), paced);
  ASSERT_TRUE(server.Start()) << server.error();

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(150, 1800);
  size_t recorded = 0;
  int kills = 0;
  for (int round = 0; round < 8; ++round) {
    ChildProcess run(TOLVA_BINARY, RunArgs(server.url()));
    // The kill's moment is what the test draws; nothing is awaited here.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    run.Signal(SIGKILL);
    const int status = run.Wait(20s);
    if (status == 0) break;  // finished before the kill
    ASSERT_EQ(status, 128 + SIGKILL) << run.ReadAll(1s);
    ++kills;
    // Killed in the finish: installed, and the record emptied by design.
    if (ReadFile(Installed("res_version.bytes")) == "1.0.1") break;
    const size_t now = ExpectRecordsTrue();
    EXPECT_GE(now, recorded);  // nothing recorded is ever lost
    recorded = now;
  }
  EXPECT_GT(kills, 0);

  ChildProcess last(TOLVA_BINARY, RunArgs(server.url()));
  ASSERT_EQ(last.Run(120s), 0) << last.output();
  EXPECT_EQ(ReadFile(Installed("res_version.bytes")), "1.0.1");
  for (const auto& [name, md5] : files_) ASSERT_EQ(Md5::GetByFilePath(Installed(name).string()), md5) << name;
  for (const auto& entry : fs::recursive_directory_iterator(Installed("")))
    EXPECT_FALSE(FileInstaller::IsPartFile(entry.path().filename().string())) << entry.path();
}

TEST_F(UpdateDurabilityTest, A64MiBFileKilledHalfWayResumesByRange) {
  Build(1, 64u << 20);
  const std::string name = files_.begin()->first;
  const std::string part = FileInstaller::PartPath(Installed(name).string(), files_.begin()->second);
  std::optional<ContentServer> server;
  ContentServerLimits paced;
  paced.sendBytesPerSecond = 32 << 20;
  server.emplace(tmp_.Path("www"), paced);
  ASSERT_TRUE(server->Start()) << server->error();
  {
    ChildProcess run(TOLVA_BINARY, RunArgs(server->url()));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline && !(fs::file_size(part, ec) >= (32u << 20) && !ec))
      std::this_thread::sleep_for(5ms);
    ASSERT_GE(fs::file_size(part, ec), 32u << 20) << run.ReadAll(1s);
    run.Signal(SIGKILL);
    ASSERT_EQ(run.Wait(20s), 128 + SIGKILL);
  }
  std::error_code ec;
  const uintmax_t half = fs::file_size(part, ec);
  ASSERT_LT(half, 64u << 20);
  server.reset();

  LogCapture log;
  ContentServer fast(tmp_.Path("www"));
  ASSERT_TRUE(fast.Start()) << fast.error();
  ChildProcess resumed(TOLVA_BINARY, RunArgs(fast.url()));
  ASSERT_EQ(resumed.Run(120s), 0) << resumed.output();
  // Continued from at least where the kill left it (the file system may have
  // kept a little more than was measured).
  bool ranged = false;
  std::string rangeLines;
  for (const std::string& line : log.Texts(engine::LogType::Log)) {
    if (line.find("Range") != std::string::npos) rangeLines += line + "\n";
    const std::string prefix = "ContentServer: GET /v1.0.1/" + name + " Range: bytes=";
    const size_t at = line.find(prefix);  // after the log's time stamp
    if (at != std::string::npos) ranged = std::stoull(line.substr(at + prefix.size())) >= half;
  }
  EXPECT_TRUE(ranged) << "no range request from byte " << half << ":\n" << rangeLines;
  EXPECT_EQ(Md5::GetByFilePath(Installed(name).string()), files_.begin()->second);
  EXPECT_EQ(ReadFile(Installed(name)), ReadFile(fs::path(tmp_.Path("www/v1.0.1")) / name));
}

}  // namespace
