// tolva-test: threads
#include "host/tools/ContentServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using tolva::test::TempDir;

namespace {

class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("www/version.txt", "1.2.3");
    dir_.Write("www/v1.2.3/lua.assetbundle", std::string("TOLVABND\0\x01\xff", 11));
    dir_.Write("www/v1.2.3/package_name.bytes", "Test");
    dir_.Write("secret.txt", "outside");
    fs::create_symlink(dir_.Path("secret.txt"), dir_.Path("www/link-out.txt"));
    fs::create_symlink(dir_.Path("www/version.txt"), dir_.Path("www/link-in.txt"));
    ASSERT_TRUE(server_.Start()) << server_.error();
  }

  TempDir dir_{"tolva-serve"};
  ContentServer server_{dir_.Path("www")};
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server_.port());
    c.set_connection_timeout(5);
    c.set_read_timeout(5);
    return c;
  }
};

TEST_F(ContentServerTest, ServesFilesWithLengthAndType) {
  EXPECT_GT(server_.port(), 0);
  EXPECT_EQ(server_.url(), "http://127.0.0.1:" + std::to_string(server_.port()) + "/");
  auto c = Client();
  const struct {
    std::string path, body, type;
  } cases[] = {
      {"/version.txt", "1.2.3", "text/plain; charset=utf-8"},
      {"/v1.2.3/lua.assetbundle", std::string("TOLVABND\0\x01\xff", 11), "application/octet-stream"},
      {"/v1.2.3/package_name.bytes", "Test", "application/octet-stream"},
      {"/link-in.txt", "1.2.3", "text/plain; charset=utf-8"},  // a link that stays inside is fine
      {"/v1.2.3/%6Cua.assetbundle", std::string("TOLVABND\0\x01\xff", 11), "application/octet-stream"},
  };
  for (const auto& k : cases) {
    auto res = c.Get(k.path.c_str());
    ASSERT_TRUE(res) << k.path;
    EXPECT_EQ(res->status, 200) << k.path;
    EXPECT_EQ(res->body, k.body) << k.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), k.type) << k.path;
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(k.body.size())) << k.path;
  }
}

TEST_F(ContentServerTest, MissingIs404AndNothingOutsideTheFolderIsServed) {
  auto c = Client();
  for (const char* path : {"/", "/missing.txt", "/v1.2.3", "/v9.9.9/res_map.txt"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  for (const char* path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/v1.2.3/..%2f..%2fsecret.txt", "//etc/passwd", "/link-out.txt",
        "/v1.2.3/../version.txt", "/./version.txt", "/a%5c..%5csecret.txt", "/version.txt%00.png"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 403) << path;
    EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
  }
}

TEST_F(ContentServerTest, PostBodiesAreAppendedToTheReportLogOneBatchEach) {
  auto c = Client();
  auto first = c.Post("/report", "error one | \n", "text/plain");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  ASSERT_TRUE(c.Post("/any/other/path", "error two", "text/plain"));
  EXPECT_EQ(dir_.Read("www/reports.log"), "error one | \n\nerror two\n");

  // Concurrent reports each land whole.
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([this, i] {
      auto own = Client();
      for (int k = 0; k < 5; ++k)
        own.Post("/", "batch-" + std::to_string(i) + "-" + std::to_string(k) + std::string(2000, 'x'), "text/plain");
    });
  for (auto& t : senders) t.join();
  std::set<std::string> lines;
  std::istringstream log(dir_.Read("www/reports.log"));
  for (std::string line; std::getline(log, line);) lines.insert(line);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 5; ++k)
      EXPECT_TRUE(lines.count("batch-" + std::to_string(i) + "-" + std::to_string(k) + std::string(2000, 'x')));
  EXPECT_EQ(lines.size(), 3u + 20u);  // "error one | ", "", "error two" and the twenty batches

  auto tooLarge = c.Post("/", std::string(ContentServer::kMaxPostBytes + 1, 'x'), "text/plain");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
}

TEST_F(ContentServerTest, StartsOnlyOnceAndStopsCleanly) {
  ContentServer second(dir_.Path("www"));
  EXPECT_FALSE(second.Start(server_.port()));  // the port is taken
  EXPECT_FALSE(second.error().empty());
  EXPECT_FALSE(server_.Start());
  ContentServer missing(dir_.Path("nope"));
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(missing.error().find("is not a folder"), std::string::npos);

  const int port = server_.port();
  server_.Stop();
  server_.Stop();
  EXPECT_FALSE(server_.isRunning());
  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(1);
  EXPECT_FALSE(c.Get("/version.txt"));
}

}  // namespace
