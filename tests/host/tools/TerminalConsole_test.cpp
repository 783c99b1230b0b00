// tolva-test: threads
// The launcher's terminal: status and progress lines on a terminal and in a
// pipe, and answers read by the stdin thread without blocking the frame.
#include "host/tools/TerminalConsole.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "src/lua/binding/LuaEnv.h"
#include "tests/support/WorkerSteps.h"

namespace {

using tolva::test::WaitFor;

// Output, input and auto answer are set through static calls on the console, so a setting left
// behind by one test would reach the next. SetUp starts each test in pipe mode, and TearDown puts
// everything back.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(false); }
  void TearDown() override {
    // Runs first, while the stream and the pipe are still valid; only afterwards are they detached
    // and the descriptors closed.
    TerminalConsole::Shutdown();
    TerminalConsole::SetAutoAnswer(false);
    TerminalConsole::SetOutput(nullptr, false);
    TerminalConsole::SetInput(-1);
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  // Clears what was written so far, so a test that switches mode compares only the text that
  // follows the switch.
  void Use(bool terminal) {
    out_.str("");
    TerminalConsole::SetOutput(&out_, terminal);
  }
  // A pipe whose read end the console reads answers from; returns the write end.
  int InputPipe() {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    fds_[0] = p[0];
    fds_[1] = p[1];
    TerminalConsole::SetInput(p[0]);
    return p[1];
  }
  void CloseInput() {
    ::close(fds_[1]);
    // Marks the write end as closed, so TearDown doesn't close the same number again after the
    // system may have given it to another file.
    fds_[1] = -1;
  }
  // Polls the way a launcher does once a frame; bounded.
  std::optional<std::string> NextAnswer() {
    std::optional<std::string> line;
    // PollAnswer takes the answer out of the queue, so the lambda stores it in the same step as it
    // tests it. If the wait runs out, `line` stays empty.
    WaitFor([&] { return (line = TerminalConsole::PollAnswer()).has_value(); });
    return line;
  }
  std::ostringstream out_;
  int fds_[2] = {-1, -1};
};

TEST_F(TerminalConsoleTest, ProgressLineShowsBarAndWholePercent) {
  struct Case {
    float fraction;
    std::string line;
  };
  // Cells round down and the percent rounds up: 0.291 fills 5 of 20 cells (5.82) but reads 30%,
  // and 0.999 reads 100% with one cell still open. Values outside 0 to 1 are clamped, and NaN
  // counts as 0.
  const Case cases[] = {
      {0.0f, "[--------------------]   0%  t"},
      {0.25f, "[#####---------------]  25%  t"},
      {0.29f, "[#####---------------]  29%  t"},
      {0.291f, "[#####---------------]  30%  t"},
      {0.999f, "[###################-] 100%  t"},
      {1.0f, "[####################] 100%  t"},
      {1.5f, "[####################] 100%  t"},
      {-2.0f, "[--------------------]   0%  t"},
      {std::numeric_limits<float>::quiet_NaN(), "[--------------------]   0%  t"},
      {std::numeric_limits<float>::infinity(), "[####################] 100%  t"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalConsole::ProgressLine(c.fraction, "t"), c.line) << c.fraction;
  // An empty text also drops the two spaces that would separate it from the percent.
  EXPECT_EQ(TerminalConsole::ProgressLine(0.5f, ""), "[##########----------]  50%");
}

TEST_F(TerminalConsoleTest, PlainOutputWritesOneLinePerTenthAndSkipsRepeatedStatus) {
  TerminalConsole::Status("checking");
  TerminalConsole::Status("checking");
  // 101 calls from 0% to 100%, of which only those reaching a new tenth (0, 10, ... 100) write a
  // line.
  for (int i = 0; i <= 100; ++i) TerminalConsole::Progress(i / 100.0f, "downloading");
  TerminalConsole::Status("checking");  // the progress in between makes it new again
  const std::string text = out_.str();
  EXPECT_EQ(text.find("checking\n"), 0u);
  EXPECT_EQ(text.find("checking\nchecking\n["), std::string::npos) << text;
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // One status line, eleven progress lines, and the status that counts as new again: 13 in all.
  EXPECT_EQ(lines, 1 + 11 + 1) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.find("[##########----------]  50%  downloading\n"), std::string::npos) << text;
}

TEST_F(TerminalConsoleTest, TerminalRedrawsTheProgressLineInPlaceAndEndsItBeforeOtherLines) {
  Use(true);
  TerminalConsole::Progress(0.5f, "a");
  TerminalConsole::Progress(0.5f, "a");  // unchanged: not drawn again
  TerminalConsole::Progress(1.0f, "b");
  TerminalConsole::WriteLine("done");
  TerminalConsole::EndProgress();  // nothing drawn any more: no empty line
  // Gives Ask a pipe to read from, so the test doesn't depend on the real stdin.
  InputPipe();
  TerminalConsole::Ask("go?");          // answered on its own line...
  TerminalConsole::WriteLine("later");  // ...which another line first ends
  // Each redraw returns to the line start and then erases to the line end, so a shorter text
  // leaves no tail of the longer one.
  EXPECT_EQ(out_.str(),
            "\r[##########----------]  50%  a\x1b[K"
            "\r[####################] 100%  b\x1b[K"
            "\ndone\n"
            "go? \nlater\n");
}

TEST_F(TerminalConsoleTest, AnswersArriveLineByLineAndEndOfInputIsReported) {
  const int in = InputPipe();
  TerminalConsole::Ask("Download 3M?");
  EXPECT_FALSE(TerminalConsole::PollAnswer());  // nothing typed yet: the frame goes on
  EXPECT_FALSE(TerminalConsole::inputClosed());
  // The first line is only a line end, and its '\r' is stripped, so it arrives as an empty answer.
  // The last piece has no line end and becomes an answer only when the input closes.
  const std::string typed = "\r\nsecond\nlast without line end";
  ASSERT_EQ(::write(in, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(NextAnswer(), std::optional<std::string>(""));
  EXPECT_EQ(NextAnswer(), std::optional<std::string>("second"));
  CloseInput();
  EXPECT_EQ(NextAnswer(), std::optional<std::string>("last without line end"));
  EXPECT_TRUE(WaitFor([] { return TerminalConsole::inputClosed(); }));
  EXPECT_EQ(out_.str(), "Download 3M?\n");
}

TEST_F(TerminalConsoleTest, LongLinesAreCutAndAFloodIsBounded) {
  const int in = InputPipe();
  TerminalConsole::Ask("?");
  std::string flood(TerminalConsole::kMaxLineBytes * 3, 'x');
  flood += "\n";
  for (size_t i = 0; i < TerminalConsole::kMaxQueuedLines * 2; ++i) flood += "y\n";
  // A pipe holds a limited amount, so when the flood is larger the join below returns only if the
  // reader keeps draining while nobody polls.
  std::thread writer([&] {
    size_t done = 0;
    while (done < flood.size()) {
      // A write may take only part of the data, so the loop goes on from where the last one
      // stopped.
      ssize_t n = ::write(in, flood.data() + done, flood.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    CloseInput();
  });
  writer.join();
  // The reader ends at the end of the input, once it has queued (or dropped)
  // every line; only then is the queue's bound what limits the answers.
  ASSERT_TRUE(WaitFor([] { return TerminalConsole::inputEnded(); }));
  std::optional<std::string> first = NextAnswer();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), TerminalConsole::kMaxLineBytes);
  size_t count = 1;
  while (TerminalConsole::PollAnswer()) ++count;
  // Of the 2 * kMaxQueuedLines + 1 lines sent, the queue keeps the oldest: the cut line, counted
  // as the initial 1, and the short ones right behind it.
  EXPECT_EQ(count, TerminalConsole::kMaxQueuedLines);
}

TEST_F(TerminalConsoleTest, AutoAnswerAnswersAtOnceWithoutReading) {
  // No input is set here: Ask itself provides a single empty answer, so the second poll finds
  // nothing.
  TerminalConsole::SetAutoAnswer(true);
  TerminalConsole::Ask("Download 3M?");
  EXPECT_EQ(TerminalConsole::PollAnswer(), std::optional<std::string>(""));
  EXPECT_FALSE(TerminalConsole::PollAnswer());
  EXPECT_EQ(out_.str(), "Download 3M? (answered automatically)\n");
}

TEST_F(TerminalConsoleTest, ScriptsDriveItThroughTheSameCalls) {
  TerminalConsole::SetAutoAnswer(true);
  LuaEnv env;
  // An empty answer must reach the script as "" and no answer as nil, or a script couldn't tell
  // Enter from waiting.
  LuaCallResult r = env.DoString(R"(
    TerminalConsole.Status("checking")
    TerminalConsole.Progress(0.5, "half")
    TerminalConsole.Ask("go?")
    local answer = TerminalConsole.PollAnswer()
    local none = TerminalConsole.PollAnswer()
    return answer == "" and none == nil and TerminalConsole.autoAnswer and not TerminalConsole.isTerminal
  )",
                                 "console");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_TRUE(r.first().AsBool());
  EXPECT_EQ(out_.str(), "checking\n[##########----------]  50%  half\ngo? (answered automatically)\n");
}

}  // namespace
