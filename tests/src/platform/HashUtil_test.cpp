/*
 * Checks that the SHA-1 and MD5 helpers agree with published digests whether the input is text, a
 * byte vector, a stream or a file. The fixture gives each test a temporary folder, and LogCapture
 * shows which error lines a call wrote. A digest that can't be computed comes back as an empty
 * string plus one log line.
 */
#include "src/platform/HashUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/platform/Md5.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using tolva::test::LogCapture;

namespace {

struct Known {
  std::string text, sha1, md5;
};
// The empty row proves that zero bytes still have a digest, so only a failure yields "".
const Known kKnown[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
    {"中文", "7be2d2d20c106eee0836c9bc2b939890a78e8fb3", "a7bac2239fcdcb3a067903d8077c4a07"},
};

class HashUtilTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& content) const {
    std::string path = root_ + "/" + name;
    // The unnamed stream closes at the end of this statement, so the content is on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  tolva::test::TempDir dir_{"tolva-hashutil"};
  // Must stay below dir_: members are initialised in declaration order, and this one reads dir_.
  const std::string root_ = dir_.path();
};

TEST_F(HashUtilTest, KnownDigestsOfTextBytesAndFiles) {
  LogCapture log;
  for (const Known& k : kKnown) {
    const std::vector<uint8_t> bytes(k.text.begin(), k.text.end());
    const std::string file = Put("f.bin", k.text);
    EXPECT_EQ(HashUtil::Get(k.text), k.sha1);
    EXPECT_EQ(HashUtil::Get(bytes), k.sha1);
    EXPECT_EQ(HashUtil::GetHashByFilePath(file), k.sha1);
    EXPECT_EQ(Md5::Get(k.text), k.md5);
    EXPECT_EQ(Md5::Get(bytes), k.md5);
    EXPECT_EQ(Md5::GetByFilePath(file), k.md5);
  }
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(HashUtilTest, StreamDigestCoversTheRestAndClosesFiles) {
  std::istringstream text("xxabc");
  // Hashing starts at the read position, so only "abc" counts and the "xx" before it is skipped.
  text.seekg(2);
  EXPECT_EQ(HashUtil::Get(text), "a9993e364706816aba3e25717850c26c9cd0d89d");

  std::ifstream file(Put("s.bin", "abc"), std::ios::binary);
  EXPECT_EQ(HashUtil::Get(file), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_FALSE(file.is_open());

  const std::string big(200000, 'z');  // more than one read block
  std::istringstream large(big);
  EXPECT_EQ(HashUtil::Get(large), HashUtil::Get(big));
}

TEST_F(HashUtilTest, UnreadableFilesGiveEmptyDigestAndOneLine) {
  LogCapture log;
  const std::string missing = root_ + "/missing.bin";
  EXPECT_EQ(HashUtil::GetHashByFilePath(missing), "");
  // A folder is refused by its type, not as missing, hence the different message below.
  EXPECT_EQ(Md5::GetByFilePath(root_), "");
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "HashUtil.GetHashByFilePath failed! path = " + missing + " with err = cannot open " +
                                  missing + ": No such file or directory",
                              "Md5.GetByFilePath failed! path = " + root_ + " with err = cannot read " + root_ +
                                  ": not a regular file",
                          }));
}

TEST(HashUtilHexTest, ToHexString) {
  EXPECT_EQ(HashUtil::ToHexString({}), "");
  // 0x00 and 0x0F show that each byte gives two lowercase digits, with the leading zero kept.
  const uint8_t bytes[] = {0x00, 0x0F, 0xAB, 0xFF};
  EXPECT_EQ(HashUtil::ToHexString(bytes), "000fabff");
}

}  // namespace
