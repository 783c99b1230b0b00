/*
 * Runs the preference store through its static calls, mostly against a real prefs.db in a
 * temporary folder made for each test. Values are written by type, read back with fallbacks that
 * can't be mistaken for them, and read again after the store is reopened. Further tests cover the
 * in-memory store, damaged files and processes that end without closing. In the last one a forked
 * writer stores numbered generations and reports each finished save through a pipe; the parent
 * kills it, reopens the store and checks that one whole generation is there.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/LogCapture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The store is shared by the whole process, so it's closed before and after each test; otherwise
// one test's values could reach the next.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Close();
    std::string pattern = (fs::temp_directory_path() / "tolva-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Close comes first because it saves, and that must happen while the folder still exists.
    PlayerPrefs::Close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Folder() const { return dir_.string(); }
  fs::path DbPath() const { return dir_ / "prefs.db"; }

  fs::path dir_;
};

using Value = std::variant<int, float, std::string>;

void Store(const std::string& key, const Value& v) {
  if (auto* i = std::get_if<int>(&v)) PlayerPrefs::SetInt(key, *i);
  else if (auto* f = std::get_if<float>(&v)) PlayerPrefs::SetFloat(key, *f);
  else PlayerPrefs::SetString(key, std::get<std::string>(v));
}

// Reads back with the type of `expected` and compares exactly (bits for floats).
::testing::AssertionResult ReadsBack(const std::string& key, const Value& expected) {
  if (auto* i = std::get_if<int>(&expected)) {
    // The fallback has to differ from the expected value, or a missing key would pass: expecting 7
    // asks with 8, any other number with 7.
    int got = PlayerPrefs::GetInt(key, *i == 7 ? 8 : 7);
    if (got == *i) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << key << ": int " << got << " != " << *i;
  }
  if (auto* f = std::get_if<float>(&expected)) {
    float got = PlayerPrefs::GetFloat(key, 12345.0f);
    // The byte compare tells -0.0 from 0.0, which == would not. NaN has many bit patterns, so any
    // NaN is accepted for NaN.
    bool same = std::isnan(*f) ? std::isnan(got) : std::memcmp(&got, f, sizeof got) == 0;
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << key << ": float " << got << " != " << *f;
  }
  const std::string& s = std::get<std::string>(expected);
  std::string got = PlayerPrefs::GetString(key, "<default>");
  if (got == s) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << key << ": string of " << got.size() << " bytes differs from "
                                       << s.size() << " expected bytes";
}

TEST_F(PlayerPrefsTest, TypedValuesRoundTripAndSurviveReopen) {
  const std::string megabyte(1 << 20, 'x');
  // Holds the limits of each type, text that looks like a number, an empty string that must still
  // count as stored, and keys and values with quotes and SQL, which must go through as plain data.
  const std::vector<std::pair<std::string, Value>> cases = {
      {"zero", 0},
      {"intMin", INT_MIN},
      {"intMax", INT_MAX},
      {"volMusic", 0.5f},
      {"tenth", 0.1f},
      {"negZero", -0.0f},
      {"huge", std::numeric_limits<float>::max()},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"inf", -std::numeric_limits<float>::infinity()},
      {"nan", std::numeric_limits<float>::quiet_NaN()},
      {"empty", std::string()},
      {"number text", std::string("12")},
      {"quotes 'a' \"b\"", std::string("it's \"quoted\"")},
      {"x'); DROP TABLE prefs; --", std::string("'); DELETE FROM prefs; --")},
      {"键 ключ 🎮", std::string("正在准备资源... ✓ ñ")},
      {"localversion_map", std::string("a.ab,0123456789abcdef|b.ab,fedcba9876543210|")},
      {"big", megabyte},
      {std::string(300, 'k'), std::string("long key")},
  };
  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  for (auto& [key, value] : cases) Store(key, value);
  for (auto& [key, value] : cases) EXPECT_TRUE(ReadsBack(key, value)) << "before reopen";
  PlayerPrefs::Save();

  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  for (auto& [key, value] : cases) {
    EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_TRUE(ReadsBack(key, value)) << "after reopen";
  }
}

// Nothing is opened here, so this runs on the in-memory store. A reader of the wrong type gets its
// fallback and nothing is converted: the string "5" isn't read as the number 5.
TEST_F(PlayerPrefsTest, MissingKeyOrOtherTypeGivesDefault) {
  PlayerPrefs::SetInt("anInt", 3);
  PlayerPrefs::SetFloat("aFloat", 2.5f);
  PlayerPrefs::SetString("aString", "5");

  struct Case {
    const char* key;
    bool asInt, asFloat, asString;  // which readers see a value
  };
  const Case cases[] = {
      {"missing", false, false, false},
      {"anInt", true, false, false},
      {"aFloat", false, true, false},
      {"aString", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -9) != -9, c.asInt);
    EXPECT_EQ(PlayerPrefs::GetFloat(c.key, -9.0f) != -9.0f, c.asFloat);
    EXPECT_EQ(PlayerPrefs::GetString(c.key, "dflt") != "dflt", c.asString);
  }
  EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
  EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetString("missing"), "");

  // A write of another type replaces the key's type too.
  PlayerPrefs::SetInt("aString", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("aString"), 4);
  EXPECT_EQ(PlayerPrefs::GetString("aString", "dflt"), "dflt");
}

TEST_F(PlayerPrefsTest, HasKeyDeleteKeyDeleteAll) {
  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  PlayerPrefs::SetString("backgroundlocalversion_map", "x.ab,1|");
  // Stored as 0, the same as GetInt's own fallback, so only HasKey can tell that the key is there.
  PlayerPrefs::SetInt("backgroundDownloaded", 0);
  PlayerPrefs::SetFloat("volSound", 1.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("backgroundlocalversion_map"));
  EXPECT_FALSE(PlayerPrefs::HasKey("OpenError"));

  PlayerPrefs::DeleteKey("backgroundlocalversion_map");
  PlayerPrefs::DeleteKey("never-there");
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundlocalversion_map"));
  EXPECT_TRUE(PlayerPrefs::HasKey("backgroundDownloaded"));
  PlayerPrefs::Save();

  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundlocalversion_map"));
  EXPECT_EQ(PlayerPrefs::GetFloat("volSound"), 1.0f);

  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("backgroundDownloaded"));
  EXPECT_FALSE(PlayerPrefs::HasKey("volSound"));
  // No Save after DeleteAll: Close has to write the deletion out.
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  EXPECT_FALSE(PlayerPrefs::HasKey("volSound"));
}

TEST_F(PlayerPrefsTest, CloseAndOpeningAnotherFolderSave) {
  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  PlayerPrefs::SetInt("OpenError", 1);
  PlayerPrefs::Close();

  const std::string other = (dir_ / "other" / "nested").string();  // made on open
  ASSERT_TRUE(PlayerPrefs::Open(other));
  EXPECT_FALSE(PlayerPrefs::HasKey("OpenError"));
  PlayerPrefs::SetInt("openMusic", 0);

  // Opening the first folder with the other still open must save openMusic there, as no Save or
  // Close was called for it.
  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  EXPECT_EQ(PlayerPrefs::GetInt("OpenError"), 1);
  ASSERT_TRUE(PlayerPrefs::Open(other));
  EXPECT_EQ(PlayerPrefs::GetInt("openMusic", 1), 0);
}

TEST_F(PlayerPrefsTest, WithoutOpenOrWithEmptyFolderTheStoreIsInMemory) {
  tolva::test::LogCapture log;
  PlayerPrefs::SetInt("openSound", 0);  // first use: in-memory store
  EXPECT_EQ(PlayerPrefs::GetInt("openSound", 1), 0);
  PlayerPrefs::Save();

  ASSERT_TRUE(PlayerPrefs::Open(""));  // a fresh one
  EXPECT_FALSE(PlayerPrefs::HasKey("openSound"));
  EXPECT_TRUE(log.Errors().empty());
}

// Writes made after the last Save are gone when the process ends without
// closing (here _exit, as a kill would); the saved ones are all there.
TEST_F(PlayerPrefsTest, UnsavedWritesAreDroppedWhenTheProcessDies) {
  // SetUp has closed the store, so the child inherits no open connection. _exit skips destructors
  // and exit handlers, so nothing can save on the way out. The parent must then read 1, not 2, and
  // the old map text.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PlayerPrefs::Open(Folder());
    PlayerPrefs::SetInt("saved", 1);
    PlayerPrefs::SetString("localversion_map", "a.ab,1|");
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("saved", 2);
    PlayerPrefs::SetString("localversion_map", "a.ab,1|b.ab,2|");
    PlayerPrefs::SetInt("unsaved", 3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(PlayerPrefs::Open(Folder()));
  EXPECT_EQ(PlayerPrefs::GetInt("saved"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("localversion_map"), "a.ab,1|");
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PlayerPrefsTest, UnusableStoreFileFallsBackToMemoryWithOneError) {
  struct Case {
    const char* name;
    bool garbageFile;  // else the folder is a regular file
    size_t garbageSize;
  };
  // Two cases put text where the database should be; in the third the folder's own path is a file,
  // so prefs.db can't be created below it.
  const Case cases[] = {
      {"text in place of the database", true, 8192},
      {"short garbage", true, 17},
      {"folder is a file", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir_ / c.name;
    std::string garbage;
    if (c.garbageFile) {
      fs::create_directories(folder);
      // Whole lines are added until the size is reached, then cut to fit. The first line is 17
      // bytes, just the short case; the long case grows to 8193 and loses one byte.
      for (size_t i = 0; garbage.size() < c.garbageSize; ++i) garbage += "not a database " + std::to_string(i) + "\n";
      garbage.resize(c.garbageSize);
      std::ofstream(folder / "prefs.db", std::ios::binary) << garbage;
    } else {
      std::ofstream(folder) << "a file";
    }

    tolva::test::LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(folder.string()));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find((folder / "prefs.db").string()), std::string::npos) << log.Errors()[0];

    PlayerPrefs::SetFloat("volMusic", 0.25f);
    EXPECT_EQ(PlayerPrefs::GetFloat("volMusic"), 0.25f);
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    // Still one: the fallback store must not complain again on Save or Close.
    EXPECT_EQ(log.Errors().size(), 1u);

    if (c.garbageFile) {  // the damaged file is left for whoever wants to look at it
      std::ifstream in(folder / "prefs.db", std::ios::binary);
      std::stringstream read;
      read << in.rdbuf();
      EXPECT_EQ(read.str(), garbage);
    }
  }
}

// --- kill test -------------------------------------------------------------

constexpr int kKeys = 150;

// About 1 MB of resource-map-like text that differs for every generation.
std::string BigValue(int gen) {
  std::string s;
  s.reserve((1 << 20) + 64);
  for (int i = 0; s.size() < (1 << 20); ++i)
    s += "file" + std::to_string(i) + ".assetbundle," + std::to_string(gen * 7919 + i) + "|";
  return s;
}
// i stays below kKeys, far under 1000, so no two generations share a number: generation 2, key 3
// gives 2003.
int IntValue(int gen, int i) { return gen * 1000 + i; }
// Eighths are exact in a float at this size, so the values can be compared with !=: generation 2,
// key 3 gives 2.375.
float FloatValue(int gen, int i) { return static_cast<float>(gen) + static_cast<float>(i) / 8.0f; }
std::string StringValue(int gen, int i) { return "g" + std::to_string(gen) + " '" + std::to_string(i) + "\""; }

// Writes 3 * 150 + 2 = 452 keys without saving. gen is one of them, so it names the generation
// that the same save stored.
void WriteGeneration(int gen) {
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    PlayerPrefs::SetInt("i" + n, IntValue(gen, i));
    PlayerPrefs::SetFloat("f" + n, FloatValue(gen, i));
    PlayerPrefs::SetString("s" + n, StringValue(gen, i));
  }
  PlayerPrefs::SetString("localversion_map", BigValue(gen));
  PlayerPrefs::SetInt("gen", gen);
}

// Every key must hold the value of generation `gen`: a Save is all or nothing.
::testing::AssertionResult HoldsGeneration(int gen) {
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    // The -1 fallbacks can't match, as generations start at 0 and their values are never negative.
    if (PlayerPrefs::GetInt("i" + n, -1) != IntValue(gen, i) ||
        PlayerPrefs::GetFloat("f" + n, -1.0f) != FloatValue(gen, i) ||
        PlayerPrefs::GetString("s" + n) != StringValue(gen, i))
      return ::testing::AssertionFailure() << "key #" << i << " is not of generation " << gen;
  }
  if (PlayerPrefs::GetString("localversion_map") != BigValue(gen))
    return ::testing::AssertionFailure() << "localversion_map is not of generation " << gen;
  return ::testing::AssertionSuccess();
}

// Child side: continue from the stored generation, saving after each one and
// reporting its number once Save has returned. Bounded in case nobody kills it.
[[noreturn]] void RunWriter(const std::string& folder, int reportFd) {
  // Each exit code marks one failure: 2 for Open, 3 for the pipe, 4 for reaching the deadline. The
  // parent expects death by SIGKILL, so any of them fails its check.
  if (!PlayerPrefs::Open(folder)) _exit(2);
  // An empty store gives -1, so the first generation written is 0.
  int gen = PlayerPrefs::GetInt("gen", -1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    WriteGeneration(++gen);
    PlayerPrefs::Save();
    // Sent only after Save has returned, so a reported number is a promise that this generation is
    // stored. A pipe write this small is atomic, so the kill can't leave half a number.
    if (write(reportFd, &gen, sizeof gen) != static_cast<ssize_t>(sizeof gen)) _exit(3);
  }
  _exit(4);
}

// Next reported generation, or -1 on end of stream or after `timeoutMs`.
int ReadReport(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return -1;
  int gen = -1;
  return read(fd, &gen, sizeof gen) == static_cast<ssize_t>(sizeof gen) ? gen : -1;
}

TEST_F(PlayerPrefsTest, KilledWriterLeavesEverySavedValueAndNoTornSave) {
  int expectedAtLeast = 0;
  // Different delays put the kill in the middle of writes or of a Save; each
  // round continues from what the last kill left.
  for (int delayMs : {0, 1, 4, 9, 23, 57}) {
    SCOPED_TRACE("kill " + std::to_string(delayMs) + " ms after a reported save");
    PlayerPrefs::Close();  // the child must not share an open connection with us
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(Folder(), fds[1]);
    }
    // While the parent held its own copy of the write end, the drain below would see no end of
    // stream and would wait out its timeout.
    close(fds[1]);

    int lastSaved = ReadReport(fds[0], 30000);
    if (lastSaved >= 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child is dead, so what's left in the pipe is final, and the newest report counts. If 0
    // was read first and 1 and 2 followed before the kill, lastSaved becomes 2.
    for (int gen; (gen = ReadReport(fds[0], 1000)) >= 0;) lastSaved = gen;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended by itself, status " << status;
    ASSERT_GE(lastSaved, expectedAtLeast) << "the writer never reported a save";

    tolva::test::LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(Folder()));
    const int gen = PlayerPrefs::GetInt("gen", -1);
    // The Save after the last report may have committed before the kill.
    EXPECT_TRUE(gen == lastSaved || gen == lastSaved + 1) << "stored " << gen << ", last saved " << lastSaved;
    EXPECT_TRUE(HoldsGeneration(gen));
    EXPECT_TRUE(log.Errors().empty());
    // The next writer resumes at gen and reports gen + 1 first, so a smaller number would mean
    // that saved data was lost.
    expectedAtLeast = gen + 1;
  }
}

}  // namespace
}  // namespace engine
