#pragma once
// The check every resource file name passes before it is joined to the
// streaming or the persistent resource folder. Names come from resource maps,
// path maps and scripts, and a map is server input: a name must never reach
// outside the folder it is joined to.
//
// A safe relative path is a non-empty text that
//   - does not start with "/" (no absolute path),
//   - contains no "\" (no second separator that another layer might honour),
//   - contains no control character (bytes 0x00 to 0x1F and 0x7F, NUL included),
//   - consists of "/"-separated segments that are all non-empty (no leading,
//     trailing or doubled "/") and none of which is "." or "..".
// Everything else (spaces, non-ASCII UTF-8, dots inside a segment such as
// "a..b" or ".hidden") is allowed, so every name the content build writes
// ("lua.assetbundle", "UI/Login.png", "v1.2/res_map.txt") passes.
#include <string>
#include <string_view>

class SafePath {
 public:
  SafePath() = delete;

  static bool IsSafeRelativePath(std::string_view name);

  // `name` in double quotes for a log line, with control characters, "\" and
  // '"' escaped ("\n", "\x00", "\\"), so a hostile name can't forge or break
  // log lines.
  static std::string Printable(std::string_view name);
};
