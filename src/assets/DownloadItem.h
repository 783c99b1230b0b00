#pragma once
// One entry of a resource map ("res_map.txt"): a resource file, its digest
// text, its size and its download flag. Scripts get copies.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class ResMap;

class DownloadItem {
 public:
  DownloadItem() = default;
  DownloadItem(std::string n, std::string m, int32_t s, uint8_t f)
      : name(std::move(n)), md5(std::move(m)), size(s), flag(f) {}

  // Relative file name, the map key.
  std::string name;
  // Digest text written by the content build; only ever compared for exact
  // equality, never recomputed.
  std::string md5;
  // Bytes.
  int32_t size = 0;
  // 1: a file of the background download; 0: an ordinary file. The
  // foreground update skips files with bit 0 set until the background
  // download has completed once.
  uint8_t flag = 0;

  // Parses resource map text into `map`, which is cleared first.
  //
  // A CR anywhere is dropped, then the text is split at LF. Each non-empty
  // line is split at ","; lines with fewer than three fields are skipped
  // silently. Fields: name, md5, size (decimal 32-bit signed integer), and an
  // optional flag (decimal 0 to 255, absent means 0); later fields are
  // ignored. Numbers may carry a sign and surrounding spaces or tabs.
  //
  // A size or flag out of form, or a name met twice, is a format error: one
  // error line naming the line number is logged, parsing stops, the entries
  // added before stay, and the result is false. A name that is not a safe
  // relative path (SafePath) can't be a resource file: its line is skipped
  // with one error line and parsing goes on. True when the whole text was read.
  static bool ParseResMap(std::string_view text, ResMap& map);
  // Parses the content server's map, which decides what gets installed, so
  // it is read more strictly: besides the format errors of ParseResMap, an
  // md5 that is not 32 hexadecimal digits (an empty one included) and a
  // negative size are format errors, and so is a text without a single valid
  // line (an empty body, an HTML page). Same error lines and result.
  static bool ParseServerResMap(std::string_view text, ResMap& map);
  // True for a text of 32 hexadecimal digits (either case).
  static bool IsMd5Text(std::string_view text);
};
