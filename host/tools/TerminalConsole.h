#pragma once
// TerminalConsole: the text screen of a launcher running in a terminal
// (`tolva run`). Scripts write status lines, draw one progress bar line and
// ask questions whose answers they poll once a frame, so the frame loop never
// waits for the player.
//
// Output goes to stdout (or the stream a test sets). On a terminal the
// progress line is redrawn in place ("\r" and clear-to-end); elsewhere
// (a pipe, a file) it becomes plain lines, one per tenth of the way, so logs
// stay short. Any other line first ends a progress line in progress.
//
// Input: the first Ask starts one reader thread on stdin (or the descriptor a
// test sets); it hands whole lines to the main thread through a locked queue.
// End of input sets inputClosed: no answer will ever come, and the script
// should say so instead of waiting. With auto-answer (`tolva run --yes`)
// every Ask is answered at once with an empty line (the Enter key).
// Lines are cut at kMaxLineBytes and at most kMaxQueuedLines wait, so a
// flood on stdin can't grow memory without bound.
//
// Threads: everything but the reader runs on the main thread. Shutdown stops
// the reader (it polls a stop flag, so it never blocks the exit) and is also
// run when the process ends.
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

class TerminalConsole {
 public:
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr size_t kMaxQueuedLines = 64;
  static constexpr int kBarWidth = 20;

  TerminalConsole() = delete;

  // Whether output goes to a terminal (redrawn progress line).
  static bool isTerminal();
  // Answers every question at once with an empty line.
  static bool autoAnswer();
  static void SetAutoAnswer(bool on);
  // Input has ended (or can't be read): no further answers will come.
  static bool inputClosed();
  // The reader has reached the end of the input; answers read before it may
  // still be waiting.
  static bool inputEnded();

  // A line of its own.
  static void WriteLine(std::string_view text);
  // A status line: written unless it repeats the last status text.
  static void Status(std::string_view text);
  // The progress line: a bar for `fraction` (clamped to 0..1; not a number
  // counts as 0), the percentage rounded up and `text`.
  static void Progress(float fraction, std::string_view text);
  // Ends the progress line, if one is drawn.
  static void EndProgress();

  // Shows `question`; its answer arrives through PollAnswer.
  static void Ask(std::string_view question);
  // The next line typed (without its line end), if one has arrived.
  static std::optional<std::string> PollAnswer();

  // The progress line's text without the terminal controls:
  // "[#####---------------]  25%  text".
  static std::string ProgressLine(float fraction, std::string_view text);

  // Stops the reader thread; a later Ask starts a new one.
  static void Shutdown();

  // For tests and the host: where lines go and whether to draw as on a
  // terminal (nullptr: stdout, terminal as detected); the descriptor read for
  // answers (-1: stdin). Both reset the line and answer state.
  static void SetOutput(std::ostream* out, bool terminal);
  static void SetInput(int fd);
};
