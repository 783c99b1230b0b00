/*
 * Checks the comparison of two dotted version strings, first over a table of well-formed input,
 * then over malformed components and the errors they log, and last the integer parser by itself. A
 * rejected version and one that is not newer both return false, so a LogCapture is opened before
 * the comparison to tell the two apart. Tests that provoke errors also reset Logger, whose pending
 * errors are static state shared between tests.
 */
#include "src/core/BuildUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "src/core/Logger.h"
#include "tests/support/LogCapture.h"

namespace {

// The target is the candidate: newer is true when target ranks above source.
struct VersionCase {
  const char* source;
  const char* target;
  bool newer;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// VersionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << '"' << c.source << "\" vs \"" << c.target << '"'; }

class CheckIsNewVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CheckIsNewVersionTest, ComparesFirstThreeComponentsNumerically) {
  tolva::test::LogCapture log;
  const VersionCase& c = GetParam();
  EXPECT_EQ(BuildUtils::CheckIsNewVersion(c.source, c.target), c.newer) << c.source << " -> " << c.target;
  // Versions with too few parts also give false, but quietly, so a logged error here means that a
  // valid component was rejected.
  EXPECT_TRUE(log.Errors().empty());
}

// The leftmost difference decides: 1.2.3 against 2.0.0 is settled by 1 < 2, whatever follows. In
// 1.9.0 against 1.10.0 the numbers 9 < 10 make the target newer, though "10" sorts before "9" as
// text.
INSTANTIATE_TEST_SUITE_P(Table, CheckIsNewVersionTest,
                         ::testing::Values(VersionCase{"1.2.3", "1.2.4", true}, VersionCase{"1.2.3", "1.3.0", true},
                                           VersionCase{"1.2.3", "2.0.0", true}, VersionCase{"1.2.3", "1.2.3", false},
                                           VersionCase{"1.2.3", "1.2.2", false}, VersionCase{"1.2.3", "1.1.9", false},
                                           VersionCase{"1.2.3", "0.9.9", false},
                                           // numeric, not textual
                                           VersionCase{"1.9.0", "1.10.0", true},
                                           // fewer than three parts, either side
                                           VersionCase{"1.2", "1.2.5", false}, VersionCase{"1.2.5", "1.3", false},
                                           VersionCase{"", "1.2.3", false}, VersionCase{"1.2.3", "", false},
                                           // further parts are ignored
                                           VersionCase{"1.2.3.9", "1.2.4", true},
                                           VersionCase{"1.2.3", "1.2.3.1", false},
                                           // the platform's integer forms
                                           VersionCase{" 1.2.3", "1.2.4 ", true}, VersionCase{"1.2.-1", "1.2.+0", true},
                                           VersionCase{"1.2.3", "1.2.2147483647", true},
                                           VersionCase{"1.2.-2147483648", "1.2.3", true}));

TEST(CheckIsNewVersion, BadComponentLogsOneErrorAndIsNotNewer) {
  Logger::ResetForTests();
  tolva::test::LogCapture log;
  EXPECT_FALSE(BuildUtils::CheckIsNewVersion("1.2.x", "1.2.3"));
  // Native code has no stack trace to give, so the last line is empty.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "parse version error. clientversion: 1.2.x serverversion: 1.2.3\n invalid integer 'x'\n"}));
  // The failure is queued in Logger as well as logged. The count is exact because the queue was
  // reset at the start of the test.
  EXPECT_EQ(Logger::PendingErrors().size(), 1u);
  Logger::ResetForTests();
}

TEST(CheckIsNewVersion, EveryKindOfBadComponentIsRejected) {
  struct Bad {
    const char* source;
    const char* target;
    const char* message;
  };
  // The target is newer in every case, so only the parse failure can make it false.
  for (const Bad& b : {Bad{"1..3", "2.0.0", "invalid integer ''"}, Bad{"1.2.3", "2.0.0x", "invalid integer '0x'"},
                       Bad{"1.2.3", "2.+-1.0", "invalid integer '+-1'"}, Bad{"1.2.3", "2.- 1.0", "invalid integer '- 1'"},
                       Bad{"1.2.3", "2.1e3.0", "invalid integer '1e3'"},
                       Bad{"1.2.2147483648", "2.0.0", "integer out of range '2147483648'"},
                       Bad{"1.2.3", "2.-2147483649.0", "integer out of range '-2147483649'"},
                       Bad{"1.2.3", "99999999999999999999999.0.0", "integer out of range '99999999999999999999999'"}}) {
    tolva::test::LogCapture log;
    EXPECT_FALSE(BuildUtils::CheckIsNewVersion(b.source, b.target)) << b.source << " -> " << b.target;
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u) << b.source << " -> " << b.target;
    // The newline and space before the message and the newline after it pin the whole line, so a
    // longer message that merely contains the expected text does not pass.
    EXPECT_NE(errors[0].find(std::string("\n ") + b.message + "\n"), std::string::npos) << errors[0];
  }
  Logger::ResetForTests();
}

// Blanks around the number, a plus sign and leading zeros are accepted, so "\t+007 " gives 7. A
// lone sign, a blank string or a space between digits gives a result that tests false.
TEST(ParseInt32, LimitsAndForms) {
  EXPECT_EQ(BuildUtils::ParseInt32("2147483647"), INT32_MAX);
  EXPECT_EQ(BuildUtils::ParseInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(BuildUtils::ParseInt32("\t+007 "), 7);
  EXPECT_FALSE(BuildUtils::ParseInt32("-"));
  EXPECT_FALSE(BuildUtils::ParseInt32(" "));
  EXPECT_FALSE(BuildUtils::ParseInt32("1 2"));
}

}  // namespace
