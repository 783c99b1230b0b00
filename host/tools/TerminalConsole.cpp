/*
 * Writes status lines, a progress bar and questions for a launcher, and collects typed answers
 * without blocking the frame loop. The static methods work on one ConsoleState. Ask starts a
 * reader thread that queues whole lines under a mutex, and PollAnswer takes them out on the main
 * thread. The output side remembers what is on screen, so that a new line first ends an open bar
 * or question and repeated text is skipped.
 */
#include "host/tools/TerminalConsole.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include "engine/reflect/ClassBuilder.h"

namespace {

// "Clear to the end of the line", so a shorter redraw leaves no tail behind.
constexpr std::string_view kClearToEnd = "\x1b[K";

struct ConsoleState {
  // Main thread only.
  std::ostream* out = &std::cout;
  bool terminal = ::isatty(STDOUT_FILENO) == 1;
  bool autoAnswer = false;
  bool progressDrawn = false;  // a terminal line without its line end is on screen
  bool questionOpen = false;   // a terminal question waits for its answer on its own line
  int lastDecile = -1;         // plain output: the tenth last written
  std::string lastProgress;
  std::string lastStatus;

  // Shared with the reader thread.
  std::mutex mutex;
  std::deque<std::string> lines;
  bool closed = false;
  int inFd = STDIN_FILENO;
  std::thread reader;
  std::atomic<bool> stop{false};

  // A std::thread destroyed while joinable ends the process, so the reader is joined first.
  ~ConsoleState() { StopReader(); }

  // Returns within about one poll timeout, 100 ms. `stop` is reset after the join, or the next
  // reader would quit at once.
  void StopReader() {
    if (!reader.joinable()) return;
    stop = true;
    reader.join();
    stop = false;
  }

  // Strips the "\r" of a "\r\n" line end. With a full queue the new line is dropped and the older
  // ones stay.
  void Push(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::lock_guard<std::mutex> lock(mutex);
    if (lines.size() < TerminalConsole::kMaxQueuedLines) lines.push_back(std::move(line));
  }

  void Close() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
  }

  // Polls with a short timeout so Shutdown never waits on a blocked read.
  void ReadLoop(int fd) {
    std::string partial;
    bool overlong = false;  // dropping the rest of a line past the limit
    char buf[4096];
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      int ready = ::poll(&p, 1, 100);
      if (ready < 0) {
        if (errno == EINTR) continue;
        Close();
        return;
      }
      // A timeout only leads back to the `stop` test.
      if (ready == 0) continue;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        Close();
        return;
      }
      if (n == 0) {
        // Input that ends without a line end still delivers its last line, queued before Close.
        if (!partial.empty()) Push(std::move(partial));
        Close();
        return;
      }
      for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '\n') {
          Push(std::move(partial));
          // A moved-from string has unspecified content, so it is cleared before the next line.
          partial.clear();
          overlong = false;
        } else if (!overlong) {
          partial.push_back(c);
          // A line of 5000 bytes is queued as its first 4096; the other 904 are skipped up to the
          // line end.
          if (partial.size() >= TerminalConsole::kMaxLineBytes) overlong = true;
        }
      }
    }
  }

  void StartReader() {
    // A reader that ended by itself stays joinable, so this also keeps an ended input from being
    // read again until SetInput.
    if (reader.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed) return;
    }
    int fd = inFd;
    reader = std::thread([this, fd] { ReadLoop(fd); });
  }

  void Write(std::string_view text) {
    *out << text;
    out->flush();
  }

  // Ends the progress line, or a question line another line interrupts.
  void EndProgress() {
    // Plain output sets neither flag, so no blank line appears in logs.
    if (progressDrawn || questionOpen) Write("\n");
    progressDrawn = false;
    questionOpen = false;
    lastDecile = -1;
    lastProgress.clear();
  }
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

}  // namespace

bool TerminalConsole::isTerminal() { return State().terminal; }
bool TerminalConsole::autoAnswer() { return State().autoAnswer; }
void TerminalConsole::SetAutoAnswer(bool on) { State().autoAnswer = on; }

bool TerminalConsole::inputClosed() {
  ConsoleState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Answers still queued count as open input: after "y" and end of input, this turns true only
  // once "y" has been polled.
  return s.closed && s.lines.empty();
}

bool TerminalConsole::inputEnded() {
  ConsoleState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.closed;
}

void TerminalConsole::WriteLine(std::string_view text) {
  ConsoleState& s = State();
  s.EndProgress();
  std::string line(text);
  line += '\n';
  s.Write(line);
}

void TerminalConsole::Status(std::string_view text) {
  ConsoleState& s = State();
  // Progress clears lastStatus, so while a bar is drawn only empty text can match; the second test
  // lets it through to end the bar.
  if (text == s.lastStatus && !s.progressDrawn) return;
  WriteLine(text);
  s.lastStatus = std::string(text);
}

std::string TerminalConsole::ProgressLine(float fraction, std::string_view text) {
  if (!(fraction >= 0.0f)) fraction = 0.0f;  // also catches NaN
  if (fraction > 1.0f) fraction = 1.0f;
  // Rounded down while the percentage rounds up: 0.25 gives 5 of 20 marks and 25%, 0.999 gives 19
  // marks and already 100%.
  const int filled = static_cast<int>(std::floor(fraction * kBarWidth));
  // Rounded up like the updater's own texts ("37%"), with a little slack so
  // float noise (0.29f * 100 = 29.0000007) doesn't add a point.
  const int percent = static_cast<int>(std::ceil(fraction * 100.0f - 1e-3f));
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), '-');
  line += "] ";
  std::string pct = std::to_string(percent) + "%";
  // Pads to the width of "100%", so the text after it doesn't shift. The min keeps the unsigned
  // subtraction from wrapping.
  line.append(4 - std::min<size_t>(4, pct.size()), ' ');
  line += pct;
  if (!text.empty()) {
    line += "  ";
    line += text;
  }
  return line;
}

void TerminalConsole::Progress(float fraction, std::string_view text) {
  ConsoleState& s = State();
  std::string line = ProgressLine(fraction, text);
  // Lets the same status be written again after a bar.
  s.lastStatus.clear();
  if (s.terminal) {
    if (s.progressDrawn && line == s.lastProgress) return;
    s.Write("\r" + line + std::string(kClearToEnd));
    s.progressDrawn = true;
    s.lastProgress = std::move(line);
    return;
  }
  // ProgressLine clamped its own copy, so the raw value is clamped again; converting NaN to int
  // would be undefined.
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  const int decile = static_cast<int>(std::floor(std::min(fraction, 1.0f) * 10.0f));
  // 0.31 and 0.37 both give 3 and produce one line. A bar that falls back to another tenth is
  // written too.
  if (decile == s.lastDecile) return;
  s.lastDecile = decile;
  s.Write(line + "\n");
}

void TerminalConsole::EndProgress() { State().EndProgress(); }

void TerminalConsole::Ask(std::string_view question) {
  ConsoleState& s = State();
  s.EndProgress();
  s.lastStatus.clear();
  if (s.autoAnswer) {
    s.Write(std::string(question) + " (answered automatically)\n");
    // Uses the same queue as typed lines, so PollAnswer needs no special case and no reader is
    // started.
    s.Push("");
    return;
  }
  // On a terminal the answer is typed on the question's line.
  s.Write(std::string(question) + (s.terminal ? " " : "\n"));
  s.questionOpen = s.terminal;
  // The reader keeps running between questions, so lines are handed out in order of arrival, with
  // no tie to a particular question.
  s.StartReader();
}

std::optional<std::string> TerminalConsole::PollAnswer() {
  ConsoleState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // No value means nothing has arrived yet; an empty string is a real answer, the Enter key alone.
  if (s.lines.empty()) return std::nullopt;
  std::string line = std::move(s.lines.front());
  s.lines.pop_front();
  s.questionOpen = false;  // the terminal's echo of the Enter key ended its line
  return line;
}

void TerminalConsole::Shutdown() {
  ConsoleState& s = State();
  s.EndProgress();
  s.StopReader();
}

void TerminalConsole::SetOutput(std::ostream* out, bool terminal) {
  ConsoleState& s = State();
  // The stream is borrowed, so it must outlive its use here, until another SetOutput replaces it.
  s.out = out ? out : &std::cout;
  s.terminal = out ? terminal : ::isatty(STDOUT_FILENO) == 1;
  s.progressDrawn = false;
  s.questionOpen = false;
  s.lastDecile = -1;
  s.lastProgress.clear();
  s.lastStatus.clear();
}

void TerminalConsole::SetInput(int fd) {
  ConsoleState& s = State();
  // Must come before the lock: the reader takes the same mutex in Push and Close, so joining it
  // while holding the mutex could deadlock. It also keeps lines of the old input out of the
  // cleared queue.
  s.StopReader();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.inFd = fd < 0 ? STDIN_FILENO : fd;
  s.lines.clear();
  s.closed = false;
}

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TerminalConsole>("", "TerminalConsole")
      .Static()
      .StaticProperty("isTerminal", [] { return TerminalConsole::isTerminal(); })
      .StaticProperty("autoAnswer", [] { return TerminalConsole::autoAnswer(); })
      .StaticProperty("inputClosed", [] { return TerminalConsole::inputClosed(); })
      .StaticMethod("WriteLine", [](std::string text) { TerminalConsole::WriteLine(text); }, {"text"})
      .StaticMethod("Status", [](std::string text) { TerminalConsole::Status(text); }, {"text"})
      .StaticMethod("Progress", [](float fraction, std::string text) { TerminalConsole::Progress(fraction, text); },
                    {"fraction", "text"})
      .StaticMethod("EndProgress", [] { TerminalConsole::EndProgress(); })
      .StaticMethod("Ask", [](std::string question) { TerminalConsole::Ask(question); }, {"question"})
      .StaticMethod("PollAnswer", []() -> Value {
        std::optional<std::string> line = TerminalConsole::PollAnswer();
        // Keeps "no answer yet" apart from an empty answer for scripts.
        return line ? Value(std::move(*line)) : Value();
      });
}
