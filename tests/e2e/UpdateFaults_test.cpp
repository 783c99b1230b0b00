// tolva-test: threads
// The real `tolva run` updating from a content server that misbehaves: a
// redirected version file with a line end, a file whose body never ends, a map that
// comes a byte at a time, and a temporary file left in the data folder by an
// earlier process. The update still completes with the server's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FaultyContentServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using tolva::test::ChildProcess;
using tolva::test::FaultyContentServer;
using tolva::test::TempDir;
using Fault = FaultyContentServer::Fault;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using tolva::test::ReadFile;

void Pack(const TempDir& tmp, const std::string& content, const std::string& app, const std::string& version) {
  ChildProcess pack(TOLVA_BINARY, {"pack", content, "--out", tmp.Path(app), "--server-out", tmp.Path("www"),
                                   "--version", version});
  ASSERT_EQ(pack.Run(60s), 0) << pack.output();
}

TEST(UpdateFaults, AnUpdateFromAMisbehavingServerCompletesWithTheServersBytes) {
  TempDir tmp("tolva-update-faults");
  const std::string sample = std::string(TOLVA_SOURCE_DIR) + "/content/sample";
  const fs::path newer = tmp.Path("content-new");
  fs::copy(sample, newer, fs::copy_options::recursive);
  std::ofstream(newer / "Assets/AssetsPackage/Lua/GameMain.lua", std::ios::binary | std::ios::app)
      << "\nGameMain.news = \"despite the server\"\n";
  Pack(tmp, sample, "app", "1.0.0");
  Pack(tmp, newer.string(), "app-new", "1.0.1");

  FaultyContentServer server;
  server.PutFolder("v1.0.1/", tmp.Path("www/v1.0.1"));
  server.Put("version.txt", std::string("1.0.1\r\n"));
  server.Put("current/version.txt", std::string("1.0.1\r\n"));
  server.RedirectNext("version.txt", "current/version.txt");
  server.FailNext("v1.0.1/lua.assetbundle", Fault::Endless);
  server.SetTrickleInterval(1ms);
  server.FailNext("v1.0.1/res_map.txt", Fault::Trickle);
  ASSERT_TRUE(server.Start());

  const fs::path installed = fs::path(tmp.Path("data")) / "AssetBundles";
  const fs::path stale = installed / ".lua.assetbundle.0badf00d.tmp";
  fs::create_directories(installed);
  std::ofstream(stale) << "half a file";

  ChildProcess tolva(TOLVA_BINARY, {"run", "--app", tmp.Path("app"), "--data", tmp.Path("data"), "--server",
                                    server.BaseUrl(), "--yes", "--max-seconds", "60"});
  const int status = tolva.Run(90s);
  const std::string& out = tolva.output();
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("游戏更新失败，请确认网络已经连接！"), std::string::npos) << out;  // the endless body failed
  EXPECT_NE(out.find("GameMain runs with resources 1.0.1: despite the server"), std::string::npos) << out;

  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(ReadFile(installed / "res_version.bytes"), "1.0.1");
  EXPECT_EQ(ReadFile(installed / "res_map.txt"), ReadFile(tmp.Path("www/v1.0.1/res_map.txt")));
  EXPECT_EQ(ReadFile(installed / "lua.assetbundle"), ReadFile(tmp.Path("www/v1.0.1/lua.assetbundle")));
  EXPECT_EQ(server.Hits("current/version.txt"), 1);  // the first check was sent there
  EXPECT_EQ(server.Hits("v1.0.1/lua.assetbundle"), 2);
  EXPECT_LT(server.BytesSent("v1.0.1/lua.assetbundle"), 512u * 1024 * 1024);
}

}  // namespace
