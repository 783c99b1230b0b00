#pragma once
// RunOptions: what `tolva run` was started with, for the launcher script
// (read-only there). On a device nothing sets them: `server` is empty and the
// script uses its own address.
//
// Values are plain copies kept for the process; the host sets them once,
// before the first frame, on the main thread.
#include <string>

class RunOptions {
 public:
  RunOptions() = delete;

  // The content server base address, ending with "/"; empty when not given.
  static const std::string& server();
  // Every prompt is answered at once (`--yes`).
  static bool yes();
  // The run draws in a window (not only in memory): clicks can answer.
  static bool window();
  static void SetWindow(bool window);
  // The recording replayed (`--input FILE`) or written (`--record FILE`); empty when none.
  static const std::string& input();
  static const std::string& record();
  static void SetInputFiles(std::string input, std::string record);

  // A base address without a trailing "/" gets one, since file and folder
  // names are appended to it directly.
  static void Set(std::string server, bool yes);
};
