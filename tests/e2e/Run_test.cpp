// tolva-test: threads
// The real `tolva run`: the sample game's whole update against the embedded
// content server, and an update killed half-way that completes on the next
// start with every installed file equal to the server's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

namespace {

using tolva::test::ChildProcess;
using tolva::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kSample = std::string(TOLVA_SOURCE_DIR) + "/content/sample";

using tolva::test::ReadFile;

void AppendFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// name -> md5 of a res_map.txt ("name,md5,size,flag" lines).
std::map<std::string, std::string> ResMapDigests(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t a = line.find(',');
    size_t b = line.find(',', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out[line.substr(0, a)] = line.substr(a + 1, b - a - 1);
  }
  return out;
}

// Sets TMPDIR for the children started while it lives.
class TempDirForChildren {
 public:
  explicit TempDirForChildren(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TempDirForChildren() {
    if (had_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(RunTest, SampleGameUpdatesRestartsAndRunsItsMainScript) {
  TempDir tmp("tolva-run-e2e");
  TempDirForChildren env(tmp.path());
  ChildProcess tolva(TOLVA_BINARY, {"run", "--yes", "--no-pace", "--max-seconds", "60"});
  const int status = tolva.Run(90s);
  const std::string& out = tolva.output();
  EXPECT_EQ(status, 0) << out;

  // In order: the check, the size prompt, the download, the finish, the
  // restart into 1.0.1, and the updated game.
  const std::vector<std::string> steps = {
      "Launcher: installed resources 1.0.0",
      "正在检测资源更新...",
      "Server resource version 1.0.1, installed 1.0.0",
      "更新提示: 本次更新需要下载",
      "(answered automatically)",
      "正在更新资源",
      "] 100%",
      "正在准备资源...",
      "Launcher: installed resources 1.0.1",
      "Resources are up to date (version 1.0.1)",
      "GameMain runs with resources 1.0.1: This greeting came with the update to 1.0.1.",
      "GameMain ends",
  };
  size_t at = 0;
  for (const std::string& step : steps) {
    size_t found = out.find(step, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << step << "\n" << out;
    at = found + step.size();
  }
  EXPECT_EQ(out.find("[Error]"), std::string::npos) << out;
  // Not on a terminal: plain lines, no redraws.
  EXPECT_EQ(out.find('\r'), std::string::npos);
  // The temporary folder is gone.
  EXPECT_TRUE(fs::is_empty(tmp.path())) << fs::directory_iterator(tmp.path())->path();
}

TEST(RunTest, OptionsThatCantBeHonouredFailClearly) {
  TempDir tmp("tolva-run-bad");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"run", "--app", tmp.Path("missing")}, "is not an app folder"},
      {{"run", "--app", tmp.path(), "--server", "ftp://x/"}, "--server must be an http://"},
      {{"run", "--server", "http://127.0.0.1:1/"}, "--server needs --app"},
  };
  for (const Case& c : cases) {
    ChildProcess tolva(TOLVA_BINARY, c.args);
    EXPECT_EQ(tolva.Run(30s), 1) << tolva.output();
    EXPECT_NE(tolva.output().find(c.message), std::string::npos) << tolva.output();
  }
}

TEST(RunTest, MaxSecondsStopsALauncherThatNeverReturns) {
  TempDir tmp("tolva-run-loop");
  fs::copy(std::string(TOLVA_SOURCE_DIR) + "/tests/fixtures/content", tmp.Path("content"), fs::copy_options::recursive);
  std::ofstream(tmp.Path("content/Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua"), std::ios::binary)
      << "while true do end\n";
  ChildProcess pack(TOLVA_BINARY, {"pack", tmp.Path("content"), "--out", tmp.Path("app"), "--server-out",
                                   tmp.Path("www"), "--version", "1.0.0"});
  ASSERT_EQ(pack.Run(60s), 0) << pack.output();
  const auto start = std::chrono::steady_clock::now();
  ChildProcess tolva(TOLVA_BINARY, {"run", "--app", tmp.Path("app"), "--max-seconds", "2"});
  EXPECT_EQ(tolva.Run(30s), 124) << tolva.output();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  EXPECT_NE(tolva.output().find("tolva run: stopped after 2 seconds"), std::string::npos) << tolva.output();
}

// The frame that quits is left undrawn, except when its screenshot is due:
// the picture is that frame's (red), not the one before (blue).
TEST(RunTest, TheFrameThatQuitsIsDrawnForItsScreenshot) {
  TempDir tmp("tolva-run-quit-shot");
  fs::copy(std::string(TOLVA_SOURCE_DIR) + "/tests/fixtures/content", tmp.Path("content"), fs::copy_options::recursive);
  std::ofstream(tmp.Path("content/Assets/AssetsPackage/Lua/Launcher/LauncherMain.lua"), std::ios::binary) << R"(
local back = engine.GGraph()
back.color = engine.Color(0, 0, 1, 1)
back:SetSize(engine.Screen.width, engine.Screen.height)
engine.GRoot.inst:AddChild(back)
local updater = engine.GameObject("Quitter"):AddComponent(AssetbundleUpdater)
-- Well after the launcher starts, however many frames a loaded machine
-- takes to get there.
updater:StartCoroutine(function()
  while engine.Time.frameCount < 30 do coroutine.yield() end
  back.color = engine.Color(1, 0, 0, 1)
  engine.Application.Quit(0)
end)
)";
  ChildProcess pack(TOLVA_BINARY, {"pack", tmp.Path("content"), "--out", tmp.Path("app"), "--server-out",
                                   tmp.Path("www"), "--version", "1.0.0"});
  ASSERT_EQ(pack.Run(60s), 0) << pack.output();
  ChildProcess tolva(TOLVA_BINARY, {"run", "--app", tmp.Path("app"), "--headless", "--max-seconds", "30",
                                    "--screenshot", tmp.Path("shot.png"), "--at-frame", "30"});
  ASSERT_EQ(tolva.Run(60s), 0) << tolva.output();
  const std::string png = ReadFile(tmp.Path("shot.png"));
  std::string error;
  engine::Ref<engine::Texture2D> shot = engine::Texture2D::DecodePNG(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size()), "shot", error);
  ASSERT_TRUE(shot) << error;
  const engine::Color middle = shot->GetPixel(shot->width() / 2, shot->height() / 2);
  EXPECT_GT(middle.r, 0.9f);
  EXPECT_LT(middle.b, 0.1f);
}

// Stopped on prompts that can never be answered: input closed, no --yes.
TEST(RunTest, APromptWithClosedInputStopsInsteadOfWaiting) {
  TempDir tmp("tolva-run-eof");
  TempDirForChildren env(tmp.path());
  // The child's stdin is this test's; make sure it's at its end.
  ChildProcess tolva("/bin/sh", {"-c", std::string("exec \"") + TOLVA_BINARY + "\" run --max-seconds 60 </dev/null"});
  EXPECT_EQ(tolva.Run(90s), 1) << tolva.output();
  EXPECT_NE(tolva.output().find("the input has ended"), std::string::npos) << tolva.output();
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// stdin as a pipe that stays open while the child runs, for typed answers.
class TypedInput {
 public:
  explicit TypedInput(const TempDir& tmp) : path_(tmp.Path("stdin")) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // Open for reading too, so opening never blocks and the child never sees its end.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
  }
  ~TypedInput() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  void Type(const std::string& text) const {
    EXPECT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // `tolva run` with this pipe as its stdin.
  std::vector<std::string> RunArgs() const {
    return {"-c", "exec \"$0\" run --max-seconds 60 < \"$1\"", TOLVA_BINARY, path_};
  }

 private:
  std::string path_;
  int fd_ = -1;
};

std::function<bool(const std::string&)> Shows(const std::string& text) {
  return [text](const std::string& out) { return out.find(text) != std::string::npos; };
}

// Enter typed at the size prompt and at the game's notice: the whole run.
TEST(RunTest, TypedAnswersDriveTheUpdateAndTheGame) {
  TempDir tmp("tolva-run-typed");
  TempDirForChildren env(tmp.path());
  TypedInput input(tmp);
  ChildProcess tolva("/bin/sh", input.RunArgs());
  ASSERT_TRUE(Shows("本次更新需要下载")(tolva.ReadUntil(Shows("本次更新需要下载"), 60s))) << tolva.output();
  input.Type("\n");
  ASSERT_TRUE(Shows("公告: ")(tolva.ReadUntil(Shows("公告: "), 60s))) << tolva.output();
  input.Type("\n");
  EXPECT_EQ(tolva.Run(60s), 0) << tolva.output();
  EXPECT_NE(tolva.output().find("GameMain: notice closed"), std::string::npos) << tolva.output();
  EXPECT_NE(tolva.output().find("GameMain ends"), std::string::npos) << tolva.output();
  EXPECT_EQ(tolva.output().find("(answered automatically)"), std::string::npos);
}

// Ctrl-C while a prompt waits ends the run with 130 and leaves no temporary
// folder behind.
TEST(RunTest, CtrlCAtAPromptStopsCleanly) {
  TempDir tmp("tolva-run-sigint");
  TempDirForChildren env(tmp.path());
  TypedInput input(tmp);
  ChildProcess tolva("/bin/sh", input.RunArgs());
  ASSERT_TRUE(Shows("本次更新需要下载")(tolva.ReadUntil(Shows("本次更新需要下载"), 60s))) << tolva.output();
  tolva.Signal(SIGINT);
  EXPECT_EQ(tolva.Wait(30s), 130) << tolva.ReadAll(1s);
  for (const auto& entry : fs::directory_iterator(tmp.path()))
    EXPECT_EQ(entry.path().filename(), "stdin") << "left behind: " << entry.path();
}

// The sample packed as 1.0.0 (the app) and a 1.0.1 with more files (served
// by this test, slowly at first), a run killed when its first downloaded file
// lands, and a second run that finishes the update.
class KilledUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path newer = tmp_.Path("content-new");
    fs::copy(kSample, newer, fs::copy_options::recursive);
    const fs::path package = newer / "Assets" / "AssetsPackage";
    AppendFile(package / "Lua" / "GameMain.lua", "\nGameMain.news = \"killed and resumed\"\n");
    AppendFile(package / "Extras" / "credits.txt", "more credits\n");
    // Eight more bundles, so the update takes more than one round of transfers.
    for (int i = 1; i <= 8; ++i) {
      fs::create_directories(package / "Levels" / ("L" + std::to_string(i)));
      std::ofstream(package / "Levels" / ("L" + std::to_string(i)) / "data.txt", std::ios::binary)
          << std::string(32 * 1024, static_cast<char>('a' + i));
    }
    Pack(kSample, "app", "1.0.0");
    Pack(newer.string(), "app-new", "1.0.1", NewerPackArgs());

    www_ = tmp_.Path("www");
    server_.server().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      if (name.find("..") != std::string::npos) {
        res.status = 403;
        return;
      }
      const fs::path file = fs::path(www_) / name;
      if (!fs::is_regular_file(file)) {
        res.status = 404;
        return;
      }
      if (name.rfind("v1.0.1/patches/", 0) == 0) ++patchHits_;
      // Files of the update come slowly while `slow_` is set; the maps don't.
      if (slow_ && name.find("res_map") == std::string::npos && name != "version.txt")
        std::this_thread::sleep_for(400ms);
      res.set_content(ReadFile(file), "application/octet-stream");
    });
    ASSERT_TRUE(server_.Start());
  }

  void Pack(const std::string& content, const std::string& app, const std::string& version,
            const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"pack", content, "--out", tmp_.Path(app), "--server-out", tmp_.Path("www"),
                                     "--version", version};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess pack(TOLVA_BINARY, args);
    ASSERT_EQ(pack.Run(60s), 0) << pack.output();
  }
  // More options for the pack of 1.0.1.
  virtual std::vector<std::string> NewerPackArgs() const { return {}; }
  void KillAndResume();

  std::vector<std::string> RunArgs() const {
    return {"run", "--app", tmp_.Path("app"), "--data", tmp_.Path("data"), "--server", server_.Url("/"), "--yes",
            "--max-seconds", "60"};
  }

  fs::path Installed(const std::string& name) const { return fs::path(tmp_.Path("data")) / "AssetBundles" / name; }

  TempDir tmp_{"tolva-run-kill"};
  std::string www_;
  std::atomic<bool> slow_{true};
  std::atomic<int> patchHits_{0};
  tolva::test::TestHttpServer server_;
};

// The same with patches from 1.0.0 in the server folder: the run is killed
// as its first patched file lands, around the applying of the patches.
class KilledPatchedUpdateTest : public KilledUpdateTest {
 protected:
  std::vector<std::string> NewerPackArgs() const override { return {"--previous", tmp_.Path("www") + "/v1.0.0"}; }
};

TEST_F(KilledUpdateTest, ASecondRunCompletesWithTheServersBytes) { KillAndResume(); }

TEST_F(KilledPatchedUpdateTest, ASecondRunCompletesWithTheServersBytes) {
  KillAndResume();
  EXPECT_GT(patchHits_.load(), 0);
}

void KilledUpdateTest::KillAndResume() {
  const std::string serverMap = ReadFile(fs::path(www_) / "v1.0.1" / "res_map.txt");
  const auto server = ResMapDigests(serverMap);
  const auto app = ResMapDigests(ReadFile(fs::path(tmp_.Path("app")) / "StreamingAssets/AssetBundles/res_map.txt"));
  ASSERT_GT(server.size(), app.size());

  {
    ChildProcess first(TOLVA_BINARY, RunArgs());
    auto downloaded = [&](const std::string&) {
      for (const auto& [name, md5] : server)
        if (fs::exists(Installed(name))) return true;
      return false;
    };
    first.ReadUntil(downloaded, 60s);
    ASSERT_TRUE(downloaded("")) << first.output();
    first.Signal(SIGKILL);
    EXPECT_EQ(first.Wait(10s), 128 + SIGKILL);
  }
  // Killed mid-way: the version is not installed yet.
  EXPECT_NE(ReadFile(Installed("res_version.bytes")), "1.0.1");

  slow_ = false;
  ChildProcess second(TOLVA_BINARY, RunArgs());
  EXPECT_EQ(second.Run(90s), 0) << second.output();
  EXPECT_NE(second.output().find("GameMain runs with resources 1.0.1: killed and resumed"), std::string::npos)
      << second.output();

  EXPECT_EQ(ReadFile(Installed("res_version.bytes")), "1.0.1");
  EXPECT_EQ(ReadFile(Installed("res_map.txt")), serverMap);
  for (const auto& [name, md5] : server) {
    SCOPED_TRACE(name);
    auto packaged = app.find(name);
    const bool changed = packaged == app.end() || packaged->second != md5;
    if (!fs::exists(Installed(name))) {
      EXPECT_FALSE(changed) << "a changed file was not installed";
      continue;
    }
    EXPECT_EQ(ReadFile(Installed(name)), ReadFile(fs::path(www_) / "v1.0.1" / name));
  }
}

}  // namespace
