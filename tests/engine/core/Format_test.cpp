/*
 * Checks how numbered placeholders are filled in a pattern, which text is left as it stands, and
 * how numbers and booleans are written.
 */
#include "engine/core/Format.h"

#include <gtest/gtest.h>

namespace {

TEST(Format, PlaceholdersAndEscapes) {
  struct Case {
    std::string pattern;
    std::vector<std::string> args;
    std::string expected;
  };
  const Case cases[] = {
      {"{0} use {1}ms", {"Init", "12"}, "Init use 12ms"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{0}} is {0}", {"x"}, "{0} is x"},
      {"no args {0}", {}, "no args {0}"},      // missing argument: kept
      {"open { brace", {"x"}, "open { brace"},  // malformed: kept
      {"{x} {-1} {}", {"a"}, "{x} {-1} {}"},
      {"本次更新需要下载{0}资源！", {"1.5M"}, "本次更新需要下载1.5M资源！"},
      {"a }} b", {}, "a } b"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::FormatArgs(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Format, ValueTexts) {
  EXPECT_EQ(engine::Format("{0}|{1}|{2}|{3}|{4}", 42, -7LL, true, false, std::string("s")), "42|-7|True|False|s");
  // The float prints as 0.1, not as the longer digits it would show once widened to double, and a
  // whole 3.0 loses its fraction.
  EXPECT_EQ(engine::Format("{0} {1} {2}", 1.5, 0.1f, 3.0), "1.5 0.1 3");
  EXPECT_EQ(engine::Format("{0}", 1e21), "1e+21");
}

}  // namespace
