// tolva-test: threads
#include "src/update/FileInstaller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "src/platform/Md5.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tolva::test::BundleFixture;
using tolva::test::TempDir;

// Assigned to FileInstaller::syncData, this makes a sync report failure without touching the disk.
bool FailingSync(const std::string&) { return false; }

class FileInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::Open("");
    // The preferences are static state shared by the tests in this process, and both tests compare
    // the whole recorded list, so a leftover entry would break them.
    engine::PlayerPrefs::DeleteAll();
  }
  void TearDown() override {
    // syncData is static too. Restoring it here also covers a test that an ASSERT ended early,
    // while FailingSync was still set.
    FileInstaller::syncData = &FileInstaller::SyncFileSystem;
    engine::PlayerPrefs::DeleteAll();
  }

  // A job for `name` whose partial file holds `bytes`; the map's md5 is that of `expected`.
  FileInstaller::Job Job(const std::string& name, const std::string& bytes, const std::string& expected) {
    const std::string target = tmp_.Path("bundles/" + name);
    const std::string md5 = Md5::Get(expected);
    const std::string part = FileInstaller::PartPath(target, md5);
    BundleFixture::WriteFile(part, bytes);
    // The size comes from `expected`, not from what was written. Job("short.bytes", "right",
    // "right bytes!") leaves 5 bytes on disk while the job says 12.
    return {name, md5, static_cast<int64_t>(expected.size()), part, target};
  }

  // Gathers outcomes over several polls, because TakeOutcomes may hand them over in batches. After
  // ten seconds it returns what it has, so callers must assert the count before they trust the
  // contents.
  std::vector<FileInstaller::Outcome> WaitFor(FileInstaller& installer, size_t count) {
    std::vector<FileInstaller::Outcome> all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
      for (auto& o : installer.TakeOutcomes()) all.push_back(std::move(o));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return all;
  }

  TempDir tmp_{"tolva-installer"};
};

TEST_F(FileInstallerTest, AGroupWhoseSyncFailsRecordsNoneOfItsFilesAndKeepsThemForTheRetry) {
  FileInstaller::syncData = &FailingSync;
  std::vector<FileInstaller::Job> jobs;
  for (const char* name : {"a.bytes", "sub/b.bytes", "c.bytes"})
    jobs.push_back(Job(name, std::string("body of ") + name, std::string("body of ") + name));
  {
    // The inner scope destroys this installer before the checks below and before syncData is
    // switched back, so the retry starts with a fresh one.
    FileInstaller installer("localversion_map");
    for (const auto& job : jobs) installer.Add(job);
    const auto outcomes = WaitFor(installer, jobs.size());
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (const auto& o : outcomes) EXPECT_FALSE(o.installed) << o.name;
  }
  EXPECT_TRUE(engine::PlayerPrefs::GetList("localversion_map").empty());
  for (const auto& job : jobs) {
    EXPECT_FALSE(fs::exists(job.targetPath)) << job.name;
    EXPECT_TRUE(fs::exists(job.partPath)) << job.name;  // intact: installed by the next try
  }

  FileInstaller::syncData = &FileInstaller::SyncFileSystem;
  FileInstaller installer("localversion_map");
  for (const auto& job : jobs) installer.Add(job);
  const auto outcomes = WaitFor(installer, jobs.size());
  ASSERT_EQ(outcomes.size(), jobs.size());
  std::vector<std::string> expected;
  // The record must follow the order in which files were installed, so the expected list is built
  // from the outcomes and not from `jobs`.
  for (const auto& o : outcomes) {
    EXPECT_TRUE(o.installed) << o.name;
    expected.push_back(o.name + "," + o.md5);
  }
  EXPECT_EQ(engine::PlayerPrefs::GetList("localversion_map"), expected);
  // The test does not fix how jobs are split into groups, so it checks only the upper bound, one
  // group for each job.
  EXPECT_LE(installer.groups(), jobs.size());
  for (const auto& job : jobs) {
    EXPECT_EQ(BundleFixture::FileBytes(job.targetPath), "body of " + job.name);
    EXPECT_FALSE(fs::exists(job.partPath));
  }
}

TEST_F(FileInstallerTest, AFileThatFailsItsCheckIsDeletedAndNeverRecorded) {
  FileInstaller installer("localversion_map");
  installer.Add(Job("wrong.bytes", "other bytes!", "right bytes!"));  // same size, other md5
  installer.Add(Job("short.bytes", "right", "right bytes!"));
  installer.Add(Job("good.bytes", "good", "good"));
  const auto outcomes = WaitFor(installer, 3);
  ASSERT_EQ(outcomes.size(), 3u);
  // Comparing the flag with the name checks both directions: the good file is installed and the
  // two bad ones are not.
  for (const auto& o : outcomes) EXPECT_EQ(o.installed, o.name == "good.bytes") << o.name;
  EXPECT_EQ(engine::PlayerPrefs::GetList("localversion_map"),
            std::vector<std::string>{"good.bytes," + Md5::Get(std::string("good"))});
  for (const char* name : {"wrong.bytes", "short.bytes"}) {
    EXPECT_FALSE(fs::exists(tmp_.Path(std::string("bundles/") + name))) << name;
    // The partial file's path depends on the md5 the job asked for, so it is looked up with the
    // digest of "right bytes!" and not of the bytes written.
    EXPECT_FALSE(fs::exists(FileInstaller::PartPath(tmp_.Path(std::string("bundles/") + name),
                                                    Md5::Get(std::string("right bytes!")))))
        << name;
  }
}

}  // namespace
