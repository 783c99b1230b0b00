// tolva-test: threads
#include "src/update/DownloadPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"
#include "engine/world/World.h"
#include "src/assets/DownloadItem.h"
#include "src/assets/ResourceWebRequester.h"
#include "src/core/Setting.h"
#include "src/platform/Md5.h"
#include "src/update/FileInstaller.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/FaultyContentServer.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LauncherScript.h"
#include "tests/support/LogCapture.h"

namespace {

using tolva::test::BeginLines;

namespace fs = std::filesystem;
using tolva::test::BundleFixture;
using tolva::test::FaultyContentServer;
using tolva::test::LogCapture;
using tolva::test::StepUntilReal;
using Fault = FaultyContentServer::Fault;

std::string PassBody(const std::string& name) { return "content of " + name + std::string(1500, '.'); }

class DownloadPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.Install();
    engine::PlayerPrefs::Open("");
    engine::PlayerPrefs::DeleteAll();
  }
  void TearDown() override {
    engine::PlayerPrefs::DeleteAll();
    Setting::SetSERVER_RESOURCE_ADDR("");
  }

  // Files f00..f<n-1> on the server under "v1/" and in the host map.
  void Serve(int n) {
    std::string map;
    for (int i = 0; i < n; ++i) {
      std::string name = (i < 10 ? "f0" : "f") + std::to_string(i);
      server_.Put("v1/" + name, PassBody(name));
      map += name + "," + Md5::Get(PassBody(name)) + "," + std::to_string(PassBody(name).size()) + "\n";
      names_.push_back(name);
    }
    ASSERT_TRUE(DownloadItem::ParseResMap(map, host_));
    ASSERT_TRUE(server_.Start());
    Setting::SetSERVER_RESOURCE_ADDR(server_.BaseUrl());
  }

  void StepPass() {
    world_.Step(1.0 / 60.0);
    pass_.Step(host_, "1");
  }
  bool RunPass(double seconds = 10) {
    return StepUntilReal(world_, [&] {
      pass_.Step(host_, "1");
      return !pass_.Running();
    }, seconds);
  }

  // The file's bytes in the persistent bundle folder, or "<missing>".
  std::string Persistent(const std::string& name) const {
    return app_.PersistentBundleBytes(name);
  }

  engine::World world_;
  BundleFixture app_{"Test"};
  FaultyContentServer server_;
  ResMap host_;
  std::vector<std::string> names_;
  DownloadPass pass_{"localversion_map", 5};
};

TEST_F(DownloadPassTest, KeepsFiveInFlightTakenFromTheEndAndRecordsEachFileAfterWritingIt) {
  Serve(12);
  LogCapture log;
  pass_.needDownloadList = names_;
  pass_.Begin();
  StepPass();
  EXPECT_EQ(pass_.downloadingRequest.size(), 5u);
  EXPECT_EQ(BeginLines(log), (std::vector<std::string>{"f11", "f10", "f09", "f08", "f07"}));

  // Never more than five in flight. The worker refills the moment one ends,
  // so the frame's list may also hold transfers that ended since its last
  // look (collected next frame): count only the unfinished ones.
  size_t mostInFlight = 0;
  ASSERT_TRUE(StepUntilReal(world_, [&] {
    pass_.Step(host_, "1");
    const size_t inFlight = static_cast<size_t>(std::count_if(
        pass_.downloadingRequest.begin(), pass_.downloadingRequest.end(), [](const auto& r) { return r->www && !r->www->isDone(); }));
    EXPECT_LE(inFlight, 5u);
    mostInFlight = std::max(mostInFlight, inFlight);
    return !pass_.Running();
  }));
  EXPECT_GE(mostInFlight, 1u);
  EXPECT_FALSE(pass_.hasError);
  EXPECT_TRUE(pass_.downloadingRequest.empty());
  ASSERT_EQ(pass_.DownLoadedList.size(), 12u);

  std::string expectedRecord;
  for (const std::string& name : pass_.DownLoadedList) {
    EXPECT_EQ(Persistent(name), PassBody(name)) << name;
    if (!expectedRecord.empty()) expectedRecord += "|";
    expectedRecord += name + "," + Md5::Get(PassBody(name));
  }
  EXPECT_EQ(pass_.pref_str, expectedRecord);
  EXPECT_EQ(engine::PlayerPrefs::GetString("localversion_map"), expectedRecord);
  EXPECT_TRUE(log.Contains("Finish downloading file : f11\n from url : " + server_.BaseUrl() + "v1/f11"));
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(DownloadPassTest, AFailureStopsNewStartsUntilTheRunningOnesEndAndIsFetchedFirstNextPass) {
  Serve(6);
  for (int i = 1; i <= 4; ++i) server_.FailNext("v1/" + names_[i], Fault::Hold);
  server_.FailNext("v1/f05", Fault::ServerError);
  pass_.needDownloadList = names_;
  pass_.Begin();

  ASSERT_TRUE(StepUntilReal(world_, [&] {
    pass_.Step(host_, "1");
    return pass_.hasError;
  }));
  EXPECT_EQ(pass_.downloadingRequest.size(), 4u);
  EXPECT_EQ(pass_.needDownloadList, (std::vector<std::string>{"f00", "f05"}));
  tolva::test::StepForReal(world_, 0.2);
  pass_.Step(host_, "1");
  EXPECT_EQ(server_.Hits("v1/f00"), 0);  // nothing new starts after a failure
  EXPECT_TRUE(pass_.Running());

  server_.Release();
  ASSERT_TRUE(RunPass());
  EXPECT_EQ(pass_.DownLoadedList.size(), 4u);
  EXPECT_EQ(pass_.needDownloadList, (std::vector<std::string>{"f00", "f05"}));

  LogCapture log;
  pass_.Begin();
  StepPass();
  EXPECT_EQ(BeginLines(log), (std::vector<std::string>{"f05", "f00"}));
  ASSERT_TRUE(RunPass());
  EXPECT_FALSE(pass_.hasError);
  EXPECT_EQ(pass_.DownLoadedList.size(), 6u);
  EXPECT_EQ(Persistent("f05"), PassBody("f05"));
}

TEST_F(DownloadPassTest, AStalledTransferFailsAfterTimeOutAndIsAborted) {
  Serve(1);
  server_.FailNext("v1/f00", Fault::Stall);
  pass_.Time_OUT = 0.4f;
  pass_.needDownloadList = names_;
  pass_.Begin();
  StepPass();
  ASSERT_EQ(pass_.downloadingRequest.size(), 1u);
  std::shared_ptr<engine::WebRequest> www = pass_.downloadingRequest[0]->www;
  LogCapture log;
  ASSERT_TRUE(RunPass(5));
  EXPECT_TRUE(pass_.hasError);
  EXPECT_EQ(pass_.needDownloadList, names_);
  EXPECT_TRUE(www->isDone());
  EXPECT_EQ(www->error(), "aborted");
  EXPECT_TRUE(log.Contains("Download stalled for more than 0.4s: " + server_.BaseUrl() + "v1/f00"));
  EXPECT_EQ(Persistent("f00"), "<missing>");
  EXPECT_EQ(engine::PlayerPrefs::GetString("localversion_map"), "");
  server_.Release();
}

TEST_F(DownloadPassTest, AReceivedFileIsInstalledOnlyWhenItMatchesAndCanBeWritten) {
  struct Case {
    const char* what;
    std::optional<Fault> fault;
    std::string md5;  // empty: the real one
    bool blockTarget;  // a folder in place of the file
    bool installed;
    int sizeOff = 0;  // the map's size minus the body's
  };
  const std::vector<Case> cases = {
      {"wrong bytes", Fault::WrongBytes, "", false, false},
      {"truncated body", Fault::Truncate, "", false, false},
      {"dropped connection", Fault::Drop, "", false, false},
      {"not found", Fault::NotFound, "", false, false},
      {"body twice as long", Fault::Oversize, "", false, false},
      {"target not writable", std::nullopt, "", true, false},
      {"upper-case md5", std::nullopt, "UPPER", false, true},
      // A map entry that can't be checked never installs, whatever arrives.
      {"md5 that is no digest", std::nullopt, "not-a-digest", false, false},
      {"empty md5", std::nullopt, "-", false, false},
      {"md5 with the record separator", std::nullopt, "x|evil", false, false},
      // The right bytes, but not the size the map gives.
      {"map size one byte more", std::nullopt, "", false, false, 1},
      {"map size one byte less", std::nullopt, "", false, false, -1},
  };
  Serve(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("x_") + std::to_string(&c - cases.data());
    std::string md5 = Md5::Get(PassBody(name));
    if (c.md5 == "UPPER") std::transform(md5.begin(), md5.end(), md5.begin(), ::toupper);
    else if (c.md5 == "-") md5.clear();
    else if (!c.md5.empty()) md5 = c.md5;
    ResMap host;
    ASSERT_TRUE(DownloadItem::ParseResMap(
        name + "," + md5 + "," + std::to_string(static_cast<int>(PassBody(name).size()) + c.sizeOff), host));
    server_.Put("v1/" + name, PassBody(name));
    if (c.fault) server_.FailNext("v1/" + name, *c.fault);
    if (c.blockTarget) BundleFixture::WriteFile(app_.PersistentBundlePath(name) + "/inside", "x");

    DownloadPass pass("localversion_map", 5);
    pass.needDownloadList = {name};
    pass.Begin();
    ASSERT_TRUE(StepUntilReal(world_, [&] {
      pass.Step(host, "1");
      return !pass.Running();
    }));
    EXPECT_EQ(!pass.hasError, c.installed);
    const std::string recorded = engine::PlayerPrefs::GetString("localversion_map");
    if (c.installed) {
      EXPECT_EQ(pass.DownLoadedList, std::vector<std::string>{name});
      // Installed; recorded unless the entry would read back as other entries.
      EXPECT_EQ(recorded, md5.find('|') == std::string::npos ? name + "," + md5 : "");
    } else {
      EXPECT_TRUE(pass.DownLoadedList.empty());
      EXPECT_EQ(pass.needDownloadList, std::vector<std::string>{name});
      EXPECT_EQ(recorded, "");
      if (!c.blockTarget) {
        EXPECT_EQ(Persistent(name), "<missing>");
      }
    }
    engine::PlayerPrefs::DeleteAll();
  }
}

TEST_F(DownloadPassTest, UnsafeNamesAreNeverFetchedAndNoAddressEndsThePass) {
  Serve(1);
  {
    LogCapture log;
    pass_.needDownloadList = {"../escape.txt", "a/../../b", "/abs/path", "ok/../.."};
    pass_.Begin();
    StepPass();
    EXPECT_FALSE(pass_.Running());
    EXPECT_FALSE(pass_.hasError);
    EXPECT_TRUE(pass_.needDownloadList.empty());
    EXPECT_EQ(log.Errors().size(), 4u);
    EXPECT_TRUE(log.Contains("Unsafe resource file name refused: \"../escape.txt\""));
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_FALSE(fs::exists(app_.PersistentDataPath() + "/escape.txt"));
  }
  {
    LogCapture log;
    Setting::SetSERVER_RESOURCE_ADDR("");
    pass_.needDownloadList = {"f00"};
    pass_.Begin();
    StepPass();
    EXPECT_FALSE(pass_.Running());  // ends at once instead of trying again each frame
    EXPECT_TRUE(pass_.hasError);
    EXPECT_EQ(pass_.needDownloadList, std::vector<std::string>{"f00"});
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"You should set download url first!!!"});
  }
}

TEST_F(DownloadPassTest, PauseHoldsThePassAndTheTimeSpentPausedIsNoStall) {
  Serve(1);
  server_.FailNext("v1/f00", Fault::Hold);
  pass_.Time_OUT = 0.3f;
  pass_.needDownloadList = names_;

  pass_.SetPaused(false);  // not paused: nothing to resume
  EXPECT_FALSE(pass_.isDownloading);

  pass_.Begin();
  StepPass();
  ASSERT_EQ(pass_.downloadingRequest.size(), 1u);
  pass_.SetPaused(true);
  EXPECT_FALSE(pass_.isDownloading);
  EXPECT_TRUE(pass_.Running());
  server_.Release();
  // Until the held file has arrived and a step now would find it stalled.
  const std::shared_ptr<ResourceWebRequester> held = pass_.downloadingRequest.front();
  ASSERT_TRUE(tolva::test::StepUntilReal(world_, [&] {
    return held->www && held->www->isDone() &&
           engine::Time::realtimeSinceStartup() - held->timeout > pass_.Time_OUT;
  }));
  pass_.Step(host_, "1");
  EXPECT_TRUE(pass_.Running());
  EXPECT_EQ(pass_.downloadingRequest.size(), 1u);  // neither stepped nor timed out
  EXPECT_TRUE(pass_.DownLoadedList.empty());

  pass_.SetPaused(false);
  EXPECT_TRUE(pass_.isDownloading);
  ASSERT_TRUE(RunPass());
  EXPECT_FALSE(pass_.hasError);
  EXPECT_EQ(pass_.DownLoadedList, names_);
}

// An endless body is not read to its end: the transfer fails as soon as it
// passes the map's size, and the connection is let go.
TEST_F(DownloadPassTest, ABodyPastTheMapsSizeFailsAtOnce) {
  Serve(1);
  server_.FailNext("v1/f00", Fault::Endless);
  LogCapture log;
  pass_.needDownloadList = names_;
  pass_.Begin();
  ASSERT_TRUE(RunPass(10));
  EXPECT_TRUE(pass_.hasError);
  EXPECT_EQ(pass_.needDownloadList, names_);
  EXPECT_EQ(Persistent("f00"), "<missing>");
  EXPECT_EQ(engine::PlayerPrefs::GetString("localversion_map"), "");
  EXPECT_TRUE(log.Contains("Download of \"f00\" passed its size of " + std::to_string(PassBody("f00").size()) +
                           " bytes: " + server_.BaseUrl() + "v1/f00"))
      << (log.Errors().empty() ? "" : log.Errors().front());
  // The server stops sending once the client has gone (within its bound of seconds).
  uint64_t sent = server_.BytesSent("v1/f00");
  ASSERT_TRUE(StepUntilReal(world_, [&] {
    const uint64_t now = server_.BytesSent("v1/f00");
    const bool still = now == sent;
    sent = now;
    return still;
  }, 5));
  EXPECT_LT(sent, 256u * 1024 * 1024);

  // The next pass fetches it whole.
  pass_.Begin();
  ASSERT_TRUE(RunPass());
  EXPECT_FALSE(pass_.hasError);
  EXPECT_EQ(Persistent("f00"), PassBody("f00"));
}

// A process killed while writing leaves the writer's temporary file; the
// next pass removes such files, and only those.
TEST_F(DownloadPassTest, APassRemovesTheWritersLeftoverTemporaries) {
  const std::vector<std::string> stale = {".f00.0123abcd.tmp", "sub/.x.txt.DEADBEEF.tmp",
                                          "." + std::string(64, 'n') + ".00000000.tmp"};
  const std::vector<std::string> kept = {"f00",           "keep.tmp",          ".hidden",
                                         ".f00.0123abc.tmp", ".f00.0123abcg.tmp", ".f00.0123abcd.tmp.bak",
                                         "..12345678.tmp"};
  for (const auto* list : {&stale, &kept})
    for (const std::string& name : *list) BundleFixture::WriteFile(app_.PersistentBundlePath(name), "x");
  // The real writer's temporaries follow the same pattern.
  EXPECT_TRUE(DownloadPass::IsWriterTemporary(".lua.assetbundle.9f86d081.tmp"));

  pass_.Begin();
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(app_.PersistentBundlePath(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(app_.PersistentBundlePath(name))) << name;
}

TEST_F(DownloadPassTest, SizesProgressAndRecords) {
  ResMap host;
  ASSERT_TRUE(DownloadItem::ParseResMap("a,m,3072\nb,m,2047\nc,m,-5000\nd,m,1024\n", host));
  pass_.needDownloadList = {"a", "", "b", "c", "unknown", ""};
  pass_.downloadSize = 0;
  pass_.SumDownloadSize(host);
  EXPECT_EQ(pass_.needDownloadList, (std::vector<std::string>{"a", "b", "c", "unknown"}));
  EXPECT_EQ(pass_.downloadSize, (3072 + 2047) / 1024);

  pass_.needDownloadList.clear();
  pass_.DownLoadedList = {"a", "b", "c", "unknown"};
  EXPECT_EQ(pass_.DoneKilobytes(host), 3 + 1);
  pass_.downloadSize = 5;
  pass_.needDownloadList = {"d"};
  EXPECT_FLOAT_EQ(pass_.Fraction(host), 4.0f / 5.0f);
  // Every listed file in and nothing in flight: whole, though the per-file
  // kilobytes (4) add up to less than the total (5).
  pass_.needDownloadList.clear();
  EXPECT_FLOAT_EQ(pass_.Fraction(host), 1.0f);

  // Below one kilobyte in all: nothing to divide by.
  pass_.downloadSize = 0;
  EXPECT_FLOAT_EQ(pass_.Fraction(host), 1.0f);
  pass_.needDownloadList = {"d"};
  EXPECT_FLOAT_EQ(pass_.Fraction(host), 0.0f);

  std::map<std::string, std::string> records{{"old", "0"}};
  DownloadPass::ParseRecords("a,1|b,2,extra||c|,x|a,3", records);
  EXPECT_EQ(records, (std::map<std::string, std::string>{{"old", "0"}, {"a", "3"}, {"b", "2"}, {"", "x"}}));

  EXPECT_TRUE(DownloadPass::IsMd5Text("0123456789abcdefABCDEF0123456789"));
  EXPECT_FALSE(DownloadPass::IsMd5Text("0123456789abcdef0123456789abcde"));
  EXPECT_FALSE(DownloadPass::IsMd5Text("0123456789abcdef0123456789abcdeg"));
}

// The web worker starts the next transfer the moment one ends: with two
// slots, every file is requested without a single further step of the pass.
TEST_F(DownloadPassTest, TheWorkerRefillsTransfersWithoutWaitingForAFrame) {
  Serve(6);
  pass_.MAX_DOWNLOAD_NUM = 2;
  pass_.needDownloadList = names_;
  pass_.Begin();
  StepPass();
  EXPECT_EQ(pass_.downloadingRequest.size(), 2u);
  ASSERT_TRUE(StepUntilReal(world_, [&] { return server_.Requests().size() == 6; }, 10));
  // Collected in the order started, each written once, each file installed.
  LogCapture log;
  ASSERT_TRUE(RunPass());
  EXPECT_EQ(BeginLines(log), (std::vector<std::string>{"f03", "f02", "f01", "f00"}));
  EXPECT_FALSE(pass_.hasError);
  for (const std::string& name : names_) EXPECT_EQ(Persistent(name), PassBody(name)) << name;
}

// A partial file of the same content continues with a range request; one
// that the server answers whole (no range support) is replaced; a partial
// file of other content (another md5) is never continued.
TEST_F(DownloadPassTest, APartialFileResumesByRangeAndAServerIgnoringRangesStillWorks) {
  Serve(3);
  const auto partOf = [&](const std::string& name, const std::string& md5) {
    return FileInstaller::PartPath(app_.PersistentBundlePath(name), md5);
  };
  // f00, f01: the first 700 bytes of their bodies; f02: garbage under another md5's name.
  for (const char* name : {"f00", "f01"})
    BundleFixture::WriteFile(partOf(name, Md5::Get(PassBody(name))), PassBody(name).substr(0, 700));
  BundleFixture::WriteFile(partOf("f02", std::string(32, '0')), std::string(700, 'x'));

  pass_.needDownloadList = {"f00"};
  pass_.Begin();
  ASSERT_TRUE(RunPass());
  EXPECT_EQ(server_.RangesAsked("v1/f00"), std::vector<std::string>{"bytes=700-"});

  server_.IgnoreRanges(true);
  pass_.needDownloadList = {"f01", "f02"};
  pass_.Begin();
  ASSERT_TRUE(RunPass());
  EXPECT_FALSE(pass_.hasError);
  EXPECT_EQ(server_.RangesAsked("v1/f01"), std::vector<std::string>{"bytes=700-"});
  EXPECT_EQ(server_.RangesAsked("v1/f02"), std::vector<std::string>{""});
  for (const std::string& name : names_) {
    EXPECT_EQ(Persistent(name), PassBody(name)) << name;
    EXPECT_FALSE(fs::exists(partOf(name, Md5::Get(PassBody(name))))) << name;
  }
}

// Entries recorded during a pass go to the append-only list; the check reads
// the stored text form and the list together, and the end of the pass folds
// the list into the text.
TEST_F(DownloadPassTest, TheRecordReadsBothFormsAndIsFoldedIntoTheTextWhenThePassEnds) {
  Serve(2);
  engine::PlayerPrefs::SetString("localversion_map", "old,1");
  engine::PlayerPrefs::AppendToList("localversion_map", "listed,2");
  EXPECT_EQ(pass_.LoadRecords(), "old,1|listed,2");

  pass_.needDownloadList = names_;
  pass_.Begin();
  ASSERT_TRUE(RunPass());
  ASSERT_EQ(pass_.DownLoadedList.size(), 2u);
  std::string expected = "old,1|listed,2";  // then in the order installed
  for (const std::string& name : pass_.DownLoadedList) expected += "|" + name + "," + Md5::Get(PassBody(name));
  EXPECT_EQ(pass_.pref_str, expected);
  EXPECT_EQ(engine::PlayerPrefs::GetString("localversion_map"), expected);
  EXPECT_TRUE(engine::PlayerPrefs::GetList("localversion_map").empty());
  EXPECT_EQ(pass_.LoadRecords(), expected);
}

}  // namespace
