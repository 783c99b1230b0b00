/*
 * Parses strict 32-bit decimal integers and builds the dotted version comparison on that parser.
 * CheckIsNewVersion splits both strings into views, parses three parts of each and then compares
 * them numerically from left to right. ParseInt32 never logs: it returns an empty optional and an
 * optional message, and the comparison turns the first such message into a single log entry. The
 * block at the end exposes the comparison and file names to scripts.
 */
#include "src/core/BuildUtils.h"

#include <charconv>
#include <vector>

#include "src/core/Logger.h"

namespace {

// A fixed ASCII set, so the result does not depend on the process locale as std::isspace would.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty string gives one empty part.
// The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

std::optional<std::int32_t> BuildUtils::ParseInt32(std::string_view text, std::string* error) {
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Starting from false for an empty rest rejects blank text and a lone sign; a second sign, as in
  // "+-5", fails the digit test below.
  bool digitsOnly = !s.empty();
  for (char c : s) digitsOnly = digitsOnly && c >= '0' && c <= '9';
  auto fail = [&](const char* what) -> std::optional<std::int32_t> {
    // Quotes the untrimmed input, so stray blanks stay visible in the message.
    if (error) *error = std::string(what) + " '" + std::string(text) + "'";
    return std::nullopt;
  };
  if (!digitsOnly) return fail("invalid integer");
  // The magnitude is checked against the sign's own limit so INT32_MIN parses too.
  std::int64_t magnitude = 0;
  // Digits too many even for 64 bits come back as an error in ec, so they end in the same "out of
  // range" failure as a value just past the 32-bit limit.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // Widened before negating, because -INT32_MIN overflows a 32-bit int. The limit is 2147483648
  // for negatives and 2147483647 otherwise, so "-2147483648" parses and "2147483648" fails.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  if (ec != std::errc() || end != s.data() + s.size() || magnitude > limit) return fail("integer out of range");
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

bool BuildUtils::CheckIsNewVersion(std::string_view sourceVersion, std::string_view targetVersion) {
  std::vector<std::string_view> source = SplitDots(sourceVersion);
  std::vector<std::string_view> target = SplitDots(targetVersion);
  // Also guards the fixed indexes 0 to 2 used in the loop below; this exit logs nothing.
  if (source.size() < 3 || target.size() < 3) return false;

  // All six parts are parsed before any comparison, source first; the first
  // failure is the one reported.
  std::int32_t parsed[6] = {};
  std::string error;
  bool ok = true;
  for (int i = 0; i < 6; ++i) {
    std::string_view part = i < 3 ? source[i] : target[i - 3];
    // After the first failure a null pointer is passed, so later bad parts can't overwrite the
    // stored message.
    auto v = ParseInt32(part, ok ? &error : nullptr);
    if (v) parsed[i] = *v;
    ok = ok && v.has_value();
  }
  if (!ok) {
    // The last field is a stack trace; native code has none to give, so it stays empty.
    Logger::LogError("parse version error. clientversion: {0} serverversion: {1}\n {2}\n{3}", sourceVersion,
                     targetVersion, error, std::string());
    return false;
  }

  const std::int32_t* s = parsed;
  const std::int32_t* t = parsed + 3;
  // The first differing component decides. For "1.9.0" against "1.10.0" the minor parts give 9 <
  // 10, so the target is newer, where a text comparison would say the opposite. Equal versions
  // give false.
  if (s[0] != t[0]) return s[0] < t[0];
  if (s[1] != t[1]) return s[1] < t[1];
  return s[2] < t[2];
}

// Script description.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<BuildUtils>("", "BuildUtils")
      .Static()
      .StaticProperty("PackageNameFileName", [] { return std::string(BuildUtils::PackageNameFileName); })
      .StaticProperty("ResVersionFileName", [] { return std::string(BuildUtils::ResVersionFileName); })
      .StaticProperty("AppVersionFileName", [] { return std::string(BuildUtils::AppVersionFileName); })
      .StaticProperty("NoticeVersionFileName", [] { return std::string(BuildUtils::NoticeVersionFileName); })
      .StaticProperty("AssetBundlesSizeFileName", [] { return std::string(BuildUtils::AssetBundlesSizeFileName); })
      .StaticProperty("UpdateNoticeFileName", [] { return std::string(BuildUtils::UpdateNoticeFileName); })
      .StaticMethod("CheckIsNewVersion",
                    [](std::string source, std::string target) { return BuildUtils::CheckIsNewVersion(source, target); },
                    {"sourceVersion", "targetVersion"});
}
