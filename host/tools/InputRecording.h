#pragma once
// InputRecording: the key presses of a level, frame by frame, written by
// `tolva run --record FILE` and replayed by `tolva run --input FILE`.
// Frames count from the moment the level's script calls
// InputRecording.Begin() (frame 0); a key event of frame k is applied in
// the input step of the level's frame k. Both options make every frame
// step by exactly 1/60 s, so a replay reaches the same state at the same
// frame as the run that was recorded.
//
// File (text, UTF-8): a first line "tolva-input 1", then one line per event,
// "<frame> down <key>" or "<frame> up <key>" with frames that never
// decrease and SDL's key names ("Left", "Right", "Space", "A"), and a last
// line "<frame> end": the replay quits the app with status 0 after that
// frame. Empty lines and lines starting with "#" are skipped. A file that
// breaks this is refused as a whole with the line number and the reason.
//
// Main thread only; recording takes the window's key events as SDL queues
// them.
#include <string>
#include <vector>

#include <SDL.h>

namespace engine {
class World;
}

class InputRecording {
 public:
  InputRecording() = delete;

  struct KeyEvent {
    long long frame = 0;
    bool down = false;
    SDL_Keycode key = SDLK_UNKNOWN;
  };
  static constexpr long long kMaxFrame = 100000000;
  static constexpr size_t kMaxEvents = 1000000;

  // Parses a recording; false with `error` ("line 3: ...") and nothing kept.
  static bool Parse(const std::string& text, std::vector<KeyEvent>& events, long long& endFrame, std::string& error);
  static std::string Write(const std::vector<KeyEvent>& events, long long endFrame);

  // Loads FILE for replay (before the run starts).
  static bool LoadReplay(const std::string& path, std::string& error);
  // Records into FILE (written by Finish).
  static void StartRecording(const std::string& path);
  // The level starts: frame 0 is the current frame.
  static void Begin();
  static bool begun();
  static long long levelFrame();

  // The host's end of every frame, before the window's events are taken:
  // hands the replay's events of the next frame to `world`'s input, and
  // quits the app once the replay's last frame has run.
  static void AfterFrame(engine::World& world);
  // Writes the recording (through a temporary file beside it); false with
  // `error` when it cannot.
  static bool Finish(std::string& error);
  // Forgets everything (tests).
  static void Reset();
};
