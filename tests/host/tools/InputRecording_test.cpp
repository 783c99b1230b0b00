/*
 * Checks the text form of recorded key events in both directions and the failure path of saving
 * one. Events written by Write are read back by Parse, and damaged texts must be refused with the
 * line at fault and the caller's outputs untouched. The last test goes through the recorder's
 * static calls, where StartRecording takes the path and Finish reports whether the file could be
 * written.
 */
#include "host/tools/InputRecording.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

TEST(InputRecordingTest, ARecordingReadsBackAsItWasWritten) {
  // Two events share frame 3: frames may repeat but not go back.
  std::vector<InputRecording::KeyEvent> events = {{3, true, SDLK_RIGHT}, {3, true, SDLK_SPACE}, {9, false, SDLK_RIGHT},
                                                  {12, true, SDLK_LSHIFT}};
  const std::string text = InputRecording::Write(events, 20);
  std::vector<InputRecording::KeyEvent> read;
  long long end = 0;
  std::string error;
  ASSERT_TRUE(InputRecording::Parse(text, read, end, error)) << error << "\n" << text;
  EXPECT_EQ(end, 20);
  ASSERT_EQ(read.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(read[i].frame, events[i].frame);
    EXPECT_EQ(read[i].down, events[i].down);
    EXPECT_EQ(read[i].key, events[i].key);
  }
  // Comments, blank lines and Windows line ends are fine.
  ASSERT_TRUE(InputRecording::Parse("tolva-input 1\r\n# walk\r\n\r\n1 down Left\r\n4 end\r\n", read, end, error));
  // The list still held the four events from before, so a size of one shows that Parse replaces
  // its content.
  EXPECT_EQ(read.size(), 1u);
}

TEST(InputRecordingTest, ADamagedRecordingIsRefusedWithItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: the file must start"},
      {"tolva-input 2\n1 end\n", "line 1:"},
      {"tolva-input 1\n5 down Left\n3 up Left\n9 end\n", "line 3: frame 3 comes after frame 5"},
      {"tolva-input 1\n1 down NoSuchKey\n2 end\n", "line 2: there is no key named \"NoSuchKey\""},
      {"tolva-input 1\n1 press Left\n2 end\n", "line 2: expected"},
      {"tolva-input 1\nx down Left\n", "line 2: a line starts with its frame number"},
      {"tolva-input 1\n1234567890 end\n", "line 2:"},
      {"tolva-input 1\n1 down Left\n", "no end line"},
      {"tolva-input 1\n2 end\n3 down Left\n", "line 3: nothing may follow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand, so a Parse that clears the list or appends to it before failing changes
    // the size.
    std::vector<InputRecording::KeyEvent> read = {{1, true, SDLK_a}};
    long long end = 77;
    std::string error;
    EXPECT_FALSE(InputRecording::Parse(c.text, read, end, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(read.size(), 1u);  // nothing is kept
    EXPECT_EQ(end, 77);
  }
}

// A recording that can't be written (here: its folder is a file) is an
// error with its reason, never an exception out of the run's end.
TEST(InputRecordingTest, ARecordingThatCannotBeWrittenIsAnError) {
  const tolva::test::TempDir dir("tolva-rec");
  InputRecording::StartRecording(dir.Write("file", "not a folder") + "/rec.txt");
  std::string error;
  // Starts as true so that only a false returned by Finish, and not an exception, satisfies the
  // check below.
  bool written = true;
  EXPECT_NO_THROW(written = InputRecording::Finish(error));
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  // The recorder's state belongs to no object of this test, so it is cleared by hand for whatever
  // runs next.
  InputRecording::Reset();
}

}  // namespace
