// The real tolva program: pack the fixture content, serve the server folder,
// fetch over HTTP what a client fetches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

// Packs the fixture content into an app folder and a server folder, serves the latter from a
// second child process, and compares what an HTTP client receives with the app's own copies. The
// order is fixed: pack has to finish before serve starts, and the client can't be built until
// serve has printed its port. The other tests cover refused arguments and the help texts, where
// exit status and output are the evidence.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tolva::test::TempDir;

// The real tolva program as a child process.
class Tolva : public tolva::test::ChildProcess {
 public:
  explicit Tolva(std::vector<std::string> args) : ChildProcess(TOLVA_BINARY, std::move(args)) {}
};


using tolva::test::ReadFile;

using tolva::test::kFixtureContent;

TEST(PackServe, PackedServerFolderIsServedByteForByte) {
  TempDir dir("tolva-e2e");
  const std::string app = dir.Path("app"), www = dir.Path("www");
  Tolva pack({"pack", kFixtureContent, "--out", app, "--server-out", www, "--version", "1.2.3"});
  ASSERT_EQ(pack.Run(), 0) << pack.output();
  EXPECT_NE(pack.output().find("as version 1.2.3"), std::string::npos) << pack.output();

  // Port 0 lets the system pick a free port, so runs side by side don't collide; the real number
  // has to be read from the output.
  Tolva serve({"serve", www, "--port", "0"});
  const std::regex listening("Serving .* on http://127\\.0\\.0\\.1:([0-9]+)/\n");
  std::smatch m;
  std::string out =
      serve.ReadUntil([&](const std::string& s) { return std::regex_search(s, listening); }, std::chrono::seconds(20));
  // Searched again because the match holds iterators into the string it searched, so that must be
  // out, which lives to the end of the test. This also fails the test if the line never came.
  ASSERT_TRUE(std::regex_search(out, m, listening)) << out;
  httplib::Client client("127.0.0.1", std::stoi(m[1].str()));
  client.set_connection_timeout(5);
  client.set_read_timeout(5);

  auto version = client.Get("/version.txt");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(version->body, "1.2.3");
  // The expected bytes come from the app folder, not from www, so this also shows that pack wrote
  // the same files to both.
  for (const std::string name : {"res_map.txt", "lua.launcher.assetbundle", "Test", "sound_uc_.assetbundle"}) {
    auto res = client.Get(("/v1.2.3/" + name).c_str());
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 200) << name;
    EXPECT_EQ(res->body, ReadFile(app + "/StreamingAssets/AssetBundles/" + name)) << name;
  }
  EXPECT_EQ(client.Get("/v1.2.3/lua.launcher.assetbundle")->get_header_value("Content-Type"),
            "application/octet-stream");
  ASSERT_TRUE(client.Post("/report", "an error", "text/plain"));
  // The posted body has no newline; the log's copy ends with one, which keeps reports on separate
  // lines.
  EXPECT_EQ(ReadFile(www + "/reports.log"), "an error\n");

  // Status 0 means serve handled the signal and ended by itself.
  serve.Signal(SIGTERM);
  EXPECT_EQ(serve.Wait(std::chrono::seconds(20)), 0) << serve.ReadAll(std::chrono::seconds(1));
}

TEST(PackServe, FailedPackExitsNonZeroAndSaysWhy) {
  TempDir dir("tolva-e2e");
  Tolva pack({"pack", kFixtureContent, "--out", dir.Path("app"), "--server-out", dir.Path("www"), "--version", "1.2"});
  EXPECT_EQ(pack.Run(), 1);
  EXPECT_NE(pack.output().find("the version \"1.2\" is not a dotted version"), std::string::npos) << pack.output();
  EXPECT_FALSE(std::filesystem::exists(dir.Path("www/version.txt")));

  Tolva badKey({"pack", kFixtureContent, "--out", dir.Path("app"), "--server-out", dir.Path("www"), "--version", "1.2.3",
                "--key", "short"});
  // A malformed option value gives status 2, unlike the 1 for the refused version above.
  EXPECT_EQ(badKey.Run(), 2);
  EXPECT_NE(badKey.output().find("--key must be exactly 12 characters"), std::string::npos) << badKey.output();
  EXPECT_EQ(badKey.output().find("short"), std::string::npos);  // the key is never echoed
}

TEST(PackServe, HelpSaysHowToUseBothCommands) {
  Tolva pack({"pack", "--help"});
  ASSERT_EQ(pack.Run(), 0);
  for (const char* text : {"CONTENT", "--out", "--server-out", "--version", "--package", "--key",
                           "Assets/AssetsPackage", "pack.json", "same key", "_uc_"})
    EXPECT_NE(pack.output().find(text), std::string::npos) << text;
  Tolva serve({"serve", "--help"});
  ASSERT_EQ(serve.Run(), 0);
  for (const char* text : {"DIR", "--port", "127.0.0.1", "reports.log", "SIGTERM"})
    EXPECT_NE(serve.output().find(text), std::string::npos) << text;
}

}  // namespace
