/*
 * Checks the two halves of updating by patch: choosing which files to fetch as patches, and
 * rebuilding a file from its installed copy. The plan tests feed an index and two resource maps to
 * PatchPlan and read the choice back through Find and FetchSize. The rebuild test makes a real
 * patch between two generated texts, applies it once correctly, then changes one input at a time
 * and expects a refusal with a reason. Both share the digests of those texts, so the index entries
 * and the file contents agree.
 */
#include "src/update/PatchApply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/platform/BinaryPatch.h"
#include "src/platform/Md5.h"
#include "tests/support/TempDir.h"

namespace patch_apply_test {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Text(int variant) {
  std::string out;
  for (int i = 0; i < 3000; ++i) out += "line " + std::to_string(i * (i % 7 == 0 ? variant : 1)) + "\n";
  return out;
}

const std::string kOld = Md5::Get(Text(1));
const std::string kNew = Md5::Get(Text(2));
// Has the length of an md5 but belongs to none of the texts, so it serves as a digest that matches
// nothing.
const std::string kOther(32, 'c');

ResMap Map(std::vector<DownloadItem> items) {
  ResMap map;
  // An item the map refuses fails the test here, instead of showing up later as a puzzling plan.
  for (auto& item : items) EXPECT_TRUE(map.Add(std::move(item)));
  return map;
}

TEST(PatchPlan, PlansAPatchOnlyFromTheInstalledBytesAndOnlyWhenItSaves) {
  PatchIndex index;
  // The md5 before the patch file is the base it applies to, and the last one is the file it
  // makes. Entry d fails on its base: it wants kOther while the local map has kOld.
  index.items = {{"a.assetbundle", kOld, "patches/a.patch", 100, kNew},
                 {"b.assetbundle", kOld, "patches/b.patch", 5000, kNew},   // not smaller than the file
                 {"c.assetbundle", kOld, "patches/c.patch", 100, kOther},  // makes another file
                 {"d.assetbundle", kOther, "patches/d.patch", 100, kNew}};
  const ResMap host = Map({{"a.assetbundle", kNew, 4000, 0}, {"b.assetbundle", kNew, 4000, 0},
                           {"c.assetbundle", kNew, 4000, 0}, {"d.assetbundle", kNew, 4000, 0},
                           {"e.assetbundle", kNew, 4000, 0}});
  const ResMap local = Map({{"a.assetbundle", kOld, 3900, 0}, {"b.assetbundle", kOld, 3900, 0},
                            {"c.assetbundle", kOld, 3900, 0}, {"d.assetbundle", kOld, 3900, 0},
                            {"e.assetbundle", kOld, 3900, 0}});
  // e is in both maps but has no patch, and f is in neither map.
  const std::vector<std::string> names = {"a.assetbundle", "b.assetbundle", "c.assetbundle", "d.assetbundle",
                                          "e.assetbundle", "f.assetbundle"};
  PatchPlan plan;
  // The third argument overrides the local map's md5 for single files. It is empty here, so the
  // local map alone decides.
  plan.Build(index, names, {}, local, host);
  ASSERT_TRUE(plan.Find("a.assetbundle"));
  for (const char* whole : {"b.assetbundle", "c.assetbundle", "d.assetbundle", "e.assetbundle", "f.assetbundle"})
    EXPECT_FALSE(plan.Find(whole)) << whole;
  // A planned file costs its patch, 100 bytes; an unplanned one costs the host map's size, 4000; a
  // name the host map lacks costs 0.
  EXPECT_EQ(plan.FetchSize("a.assetbundle", host), 100);
  EXPECT_EQ(plan.FetchSize("b.assetbundle", host), 4000);
  EXPECT_EQ(plan.FetchSize("f.assetbundle", host), 0);

  // The bytes an unfinished update left installed decide, not the device map.
  plan.Build(index, names, {{"a.assetbundle", kOther}, {"d.assetbundle", kOther}}, local, host);
  // Now a has kOther installed, which is not its patch's base, while d's patch fits. That a is
  // gone also shows that Build replaces the earlier plan.
  EXPECT_FALSE(plan.Find("a.assetbundle"));
  EXPECT_TRUE(plan.Find("d.assetbundle"));
  plan.Drop("d.assetbundle");
  EXPECT_FALSE(plan.Find("d.assetbundle"));
  EXPECT_EQ(plan.FetchSize("d.assetbundle", host), 4000);
}

TEST(PatchApply, RebuildsCheckedBytesAndRefusesEveryMismatch) {
  tolva::test::TempDir dir("tolva-patch");
  const std::string base = dir.Write("installed/a.assetbundle", Text(1));
  const std::string otherBase = dir.Write("installed/b.assetbundle", Text(3));
  const Bytes patch = BinaryPatch::Create(B(Text(1)), B(Text(2)), 19);
  ASSERT_FALSE(patch.empty());
  const int32_t size = static_cast<int32_t>(Text(2).size());
  const PatchItem item{"a.assetbundle", kOld, "patches/a.patch", static_cast<int32_t>(patch.size()), kNew};
  const DownloadItem target("a.assetbundle", kNew, size, 0);

  std::string error;
  auto good = PatchApply::Rebuild(base, item, patch, target, error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(*good, B(Text(2)));

  Bytes damaged = patch;
  // Flips one bit and keeps the length, so the comparison with the listed patch size cannot be
  // what catches it.
  damaged[damaged.size() / 2] ^= 0x10;
  PatchItem wrongSize = item;
  wrongSize.patchSize += 1;
  struct Case {
    const char* what;
    std::string basePath;
    PatchItem item;
    Bytes patch;
    DownloadItem target;
    const char* reason;
  };
  // Each case differs from the good call above in a single argument, so a refusal can be traced to
  // that argument.
  const std::vector<Case> cases = {
      {"installed copy with another md5", otherBase, item, patch, target, "not the patch's base"},
      {"no installed copy", dir.Path("installed/none"), item, patch, target, "can't be read"},
      {"damaged patch", base, item, damaged, target, ""},
      {"patch of another size than listed", base, wrongSize, patch, target, "the index says"},
      {"result with another md5", base, item, patch, DownloadItem("a.assetbundle", kOther, size, 0), "md5"},
      {"result of another size", base, item, patch, DownloadItem("a.assetbundle", kNew, size + 1, 0), "bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The string is shared by the cases; without clearing it, an earlier reason could satisfy the
    // checks below.
    error.clear();
    EXPECT_FALSE(PatchApply::Rebuild(c.basePath, c.item, c.patch, c.target, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
  }
  // Nothing was written over the installed copy.
  EXPECT_EQ(Md5::GetByFilePath(base), kOld);
}

}  // namespace
