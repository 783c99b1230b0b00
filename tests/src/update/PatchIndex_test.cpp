/*
 * Checks the text form of the patch index, one line of five comma-separated fields for each patch.
 * The first test writes an index, parses it back and looks entries up by file name and base md5.
 * The second puts one bad line after a good one and expects the whole parse to fail with nothing
 * kept. Together they fix the format that the writer and the parser must agree on.
 */
#include "src/update/PatchIndex.h"

#include <gtest/gtest.h>

#include <string>

namespace patch_index_test {

const std::string kA(32, 'a');
const std::string kB(32, 'b');

TEST(PatchIndex, ReadsWhatItWritesAndFindsByNameAndBase) {
  PatchIndex index;
  index.items.push_back({"lua.assetbundle", kA, PatchIndex::PatchFileName("lua.assetbundle", kA), 120, kB});
  // The same file may be listed again with another base, since an entry is identified by name and
  // base md5 together.
  index.items.push_back({"lua.assetbundle", kB, PatchIndex::PatchFileName("lua.assetbundle", kB), 80, kA});
  EXPECT_EQ(index.items[0].patchFile, "patches/lua.assetbundle." + kA + ".patch");
  PatchIndex back;
  std::string error;
  ASSERT_TRUE(PatchIndex::Parse(index.Text(), back, error)) << error;
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.Text(), index.Text());
  const PatchItem* found = back.Find("lua.assetbundle", std::string(32, 'B'));  // md5 case does not matter
  ASSERT_TRUE(found);
  EXPECT_EQ(found->patchSize, 80);
  EXPECT_FALSE(back.Find("lua.assetbundle", std::string(32, 'c')));
  EXPECT_FALSE(back.Find("other.assetbundle", kA));

  // Blank lines and CR line ends are skipped, and a patch size of 0 is accepted. `back` held two
  // items before this call, so Parse replaces its contents rather than adding to them.
  ASSERT_TRUE(PatchIndex::Parse("\r\n\n" + index.items[0].name + "," + kA + ",p/x.patch,0," + kB + "\r\n", back, error));
  EXPECT_EQ(back.items.size(), 1u);
  ASSERT_TRUE(PatchIndex::Parse("", back, error));
  EXPECT_TRUE(back.items.empty());
}

TEST(PatchIndex, AnyBadLineMakesTheWholeIndexUnusable) {
  const std::string good = "a.assetbundle," + kA + ",patches/a.patch,10," + kB + "\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"four fields", "b," + kA + ",patches/b.patch,10\n"},
      {"six fields", "b," + kA + ",patches/b.patch,10," + kB + ",x\n"},
      {"short md5", "b,abc,patches/b.patch,10," + kB + "\n"},
      {"negative size", "b," + kA + ",patches/b.patch,-1," + kB + "\n"},
      {"size past 32 bits", "b," + kA + ",patches/b.patch,2147483648," + kB + "\n"},
      {"size with a sign", "b," + kA + ",patches/b.patch,+5," + kB + "\n"},
      {"patch file leading out", "b," + kA + ",../../etc/passwd,10," + kB + "\n"},
      {"absolute patch file", "b," + kA + ",/tmp/x,10," + kB + "\n"},
      {"unsafe name", "../b," + kA + ",patches/b.patch,10," + kB + "\n"},
      {"same name and base twice", good},
  };
  for (const auto& [what, line] : cases) {
    SCOPED_TRACE(what);
    PatchIndex index;
    std::string error;
    EXPECT_FALSE(PatchIndex::Parse(good + line, index, error));
    // The first line was valid, yet its item must not survive the failure of the second.
    EXPECT_TRUE(index.items.empty());
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
