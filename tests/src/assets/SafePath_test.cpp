/*
 * Checks the two SafePath helpers: IsSafeRelativePath against a table of names it must accept and
 * one it must refuse, and Printable against exact quoted and escaped output.
 */
#include "src/assets/SafePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SafePathTest, AcceptsRelativeNamesTheContentBuildWrites) {
  // Dots matter only when they are a whole segment, so a..b, ..x and x.. pass.
  const std::string safe[] = {
      "lua.assetbundle", "res_map.txt", "UI/Login.png", "a/b/c/d.bytes", "Main Panel.png",
      "a..b", ".hidden", "..x", "x..", "v1.2/res_map.txt", "界面/登录.png", "a:b",
  };
  for (const auto& name : safe) EXPECT_TRUE(SafePath::IsSafeRelativePath(name)) << name;
}

TEST(SafePathTest, RejectsNamesThatCouldLeaveTheFolder) {
  // The length given with a\0b keeps the NUL, where a plain literal would end. The split after
  // \x1f and \x7f keeps the hex escape from taking in the b.
  const std::string unsafe[] = {
      "",                    // nothing
      "/etc/passwd",         // absolute
      "/",                   //
      "..",                  // parent
      "../x",                //
      "a/../../x",           //
      "a/..",                //
      ".",                   // current
      "./x",                 //
      "a/./b",               //
      "a\\b",                // second separator
      "..\\x",               //
      "a//b",                // empty segments
      "a/",                  //
      "//host/x",            //
      "file:///etc/passwd",  //
      std::string("a\0b", 3),
      "a\nb",
      "a\rb",
      "a\tb",
      "a\x1f" "b",
      "a\x7f" "b",
  };
  for (const auto& name : unsafe) EXPECT_FALSE(SafePath::IsSafeRelativePath(name)) << SafePath::Printable(name);
}

TEST(SafePathTest, PrintableEscapesWhatCouldBreakALogLine) {
  EXPECT_EQ(SafePath::Printable("UI/a.png"), "\"UI/a.png\"");
  // Six bytes go in: a, NUL, newline, quote, backslash and 0x7F.
  EXPECT_EQ(SafePath::Printable(std::string("a\0\n\"\\\x7f", 6)), "\"a\\x00\\n\\\"\\\\\\x7F\"");
  EXPECT_EQ(SafePath::Printable("界面"), "\"界面\"");
}

}  // namespace
