/*
 * Keeps one process-wide state that records key events by level frame or plays a parsed recording
 * back into the world's input. LoadReplay or StartRecording arms it, but nothing is captured or
 * fed until Begin fixes frame 0. From then on SDL's event watch collects presses for a recording,
 * while AfterFrame, called once per frame, feeds a replay and ends it. Finish turns the collected
 * events into text through Write, the counterpart of Parse.
 */
#include "host/tools/InputRecording.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/Application.h"
#include "engine/input/InputSystem.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"
#include "host/tools/TerminalConsole.h"

namespace {

constexpr const char* kRecordingHeader = "tolva-input 1";
constexpr size_t kMaxRecordingBytes = 64u << 20;

// An empty recordPath means no recording is wanted. `next` indexes the first replay event not yet
// fed, and `watching` mirrors whether the SDL watch is installed, so it is added and removed once.
struct RecordingState {
  std::vector<InputRecording::KeyEvent> replay;
  size_t next = 0;
  long long replayEnd = -1;
  bool replaying = false;
  std::string recordPath;
  std::vector<InputRecording::KeyEvent> recorded;
  bool watching = false;
  bool begun = false;
  long long beginFrame = 0;
  engine::World* world = nullptr;
};

RecordingState& Recording() {
  static RecordingState state;
  return state;
}

// Key events as SDL queues them (on the main thread, while the frame's
// presentation pumps the window's events): they apply in the next frame.
int RecordKeyEvent(void*, SDL_Event* e) {
  // Events before Begin have no level frame and are dropped, as are auto-repeats, so a held key
  // gives one down and one up. SDL ignores what a watch returns.
  RecordingState& s = Recording();
  if (!s.begun || (e->type != SDL_KEYDOWN && e->type != SDL_KEYUP)) return 1;
  if (e->type == SDL_KEYDOWN && e->key.repeat) return 1;
  InputRecording::KeyEvent k;
  // With beginFrame 100 and frameCount 130, levelFrame() is 30 and the event is stored as frame
  // 31, the frame AfterFrame feeds for when it runs at 30.
  k.frame = InputRecording::levelFrame() + 1;
  k.down = e->type == SDL_KEYDOWN;
  k.key = e->key.keysym.sym;
  if (s.recorded.size() < InputRecording::kMaxEvents) s.recorded.push_back(k);
  return 1;
}

// Stripping '\r' lets files with CRLF line ends parse, since getline removes only the '\n'.
std::string TrimRecordingLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}

}  // namespace

// Works on local copies and hands them over only at the end, so a failure leaves `events` and
// `endFrame` as they were.
bool InputRecording::Parse(const std::string& text, std::vector<KeyEvent>& events, long long& endFrame,
                           std::string& error) {
  std::vector<KeyEvent> out;
  long long end = -1;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool header = false;
  long long last = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    line = TrimRecordingLine(line);
    // Tested before the skip of blank and "#" lines, so neither may precede the header.
    if (!header) {
      if (line != kRecordingHeader) return fail(std::string("the file must start with \"") + kRecordingHeader + "\"");
      header = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (end >= 0) return fail("nothing may follow the end line");
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // At most nine digits keeps stoll from overflowing: 999999999 still converts and is then
    // refused by the kMaxFrame test. Leading zeros count as digits.
    if (digits == 0 || digits > 9) return fail("a line starts with its frame number (0 to " + std::to_string(kMaxFrame) + ")");
    const long long frame = std::stoll(line.substr(0, digits));
    if (frame > kMaxFrame) return fail("frame " + std::to_string(frame) + " is past " + std::to_string(kMaxFrame));
    // Equal frames pass, so several keys can change in one frame. The end line is tested too, so
    // it can't precede the last event.
    if (frame < last) return fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(last));
    last = frame;
    const std::string rest = TrimRecordingLine(line.substr(digits));
    if (rest == "end") {
      end = frame;
      continue;
    }
    // rfind with position 0 is a prefix test. For "12 down Left", digits is 2, rest is "down Left"
    // and substr(5) leaves "Left"; names with inner spaces survive whole.
    const bool down = rest.rfind("down ", 0) == 0;
    if (!down && rest.rfind("up ", 0) != 0) return fail("expected \"down KEY\", \"up KEY\" or \"end\" after the frame");
    const std::string name = TrimRecordingLine(rest.substr(down ? 5 : 3));
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return fail("there is no key named \"" + name + "\"");
    if (out.size() >= kMaxEvents) return fail("more than " + std::to_string(kMaxEvents) + " key events");
    out.push_back({frame, down, key});
  }
  if (!header) {
    number = 1;
    return fail(std::string("the file must start with \"") + kRecordingHeader + "\"");
  }
  if (end < 0) {
    error = "the file has no end line (\"<frame> end\")";
    return false;
  }
  events = std::move(out);
  endFrame = end;
  return true;
}

std::string InputRecording::Write(const std::vector<KeyEvent>& events, long long endFrame) {
  std::string out = std::string(kRecordingHeader) + "\n";
  for (const KeyEvent& e : events)
    out += std::to_string(e.frame) + (e.down ? " down " : " up ") + SDL_GetKeyName(e.key) + "\n";
  out += std::to_string(endFrame) + " end\n";
  return out;
}

bool InputRecording::LoadReplay(const std::string& path, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read " + path + ": " + ec.message();
    return false;
  }
  // Checked before reading, so an oversized file is never loaded into memory.
  if (size > kMaxRecordingBytes) {
    error = path + " is larger than a recording may be (" + std::to_string(kMaxRecordingBytes) + " bytes)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    error = "cannot read " + path;
    return false;
  }
  RecordingState& s = Recording();
  std::string why;
  // Parsing straight into the shared state is fine because Parse changes its outputs only on
  // success; an earlier replay stays intact otherwise.
  if (!Parse(text.str(), s.replay, s.replayEnd, why)) {
    error = path + ": " + why;
    return false;
  }
  s.next = 0;
  s.replaying = true;
  return true;
}

// A second call drops the events collected so far and changes the path, but doesn't add a second
// watch, which would record each key twice.
void InputRecording::StartRecording(const std::string& path) {
  RecordingState& s = Recording();
  s.recordPath = path;
  s.recorded.clear();
  if (!s.watching) {
    SDL_AddEventWatch(&RecordKeyEvent, nullptr);
    s.watching = true;
  }
}

// The first call with a current world wins and later ones change nothing; without a world it does
// nothing and may be called again.
void InputRecording::Begin() {
  RecordingState& s = Recording();
  if (s.begun) return;
  engine::World* w = engine::World::Current();
  if (!w) return;
  s.begun = true;
  s.world = w;
  s.beginFrame = w->time().frameCount;
}

bool InputRecording::begun() { return Recording().begun; }

// Returns 0 before Begin as well as on frame 0 itself; begun() tells them apart.
long long InputRecording::levelFrame() {
  RecordingState& s = Recording();
  return s.begun && s.world ? s.world->time().frameCount - s.beginFrame : 0;
}

void InputRecording::AfterFrame(engine::World& world) {
  RecordingState& s = Recording();
  if (!s.replaying || !s.begun) return;
  const long long k = levelFrame();
  if (k >= s.replayEnd) {
    // Cleared first, so later frames return early and Quit is requested once.
    s.replaying = false;
    TerminalConsole::WriteLine("Input replay ended at level frame " + std::to_string(k));
    engine::Application::Quit(0);
    return;
  }
  // Looks one frame ahead because input fed now is applied in the next frame. At k = 0 the events
  // of frames 0 and 1 go in together.
  while (s.next < s.replay.size() && s.replay[s.next].frame <= k + 1) {
    const KeyEvent& e = s.replay[s.next++];
    SDL_Event event{};
    event.type = e.down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = e.down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = e.key;
    world.input().Feed(event);
  }
}

// Returns true at once when nothing is being recorded. A failed write keeps the path and the
// events, so it can be called again.
bool InputRecording::Finish(std::string& error) {
  RecordingState& s = Recording();
  if (s.recordPath.empty()) return true;
  if (s.watching) {
    SDL_DelEventWatch(&RecordKeyEvent, nullptr);
    s.watching = false;
  }
  const std::string text = Write(s.recorded, levelFrame());
  const std::string temp = s.recordPath + ".part";
  {
    // The enclosing block closes the stream before the rename, and the flush brings write errors
    // out before the test. Until the rename, an existing recording stays untouched.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + temp + ": " + std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, s.recordPath, ec);
  if (ec) {
    error = "cannot write " + s.recordPath + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  TerminalConsole::WriteLine("Recorded " + std::to_string(s.recorded.size()) + " key events over " +
                             std::to_string(levelFrame()) + " level frames to " + s.recordPath);
  s.recordPath.clear();
  return true;
}

void InputRecording::Reset() {
  RecordingState& s = Recording();
  // Must precede the reset of the state: once `watching` is lost, a later StartRecording would
  // install a second watch.
  if (s.watching) SDL_DelEventWatch(&RecordKeyEvent, nullptr);
  s = RecordingState();
}

// Script description: the level's script starts the frame count.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<InputRecording>("", "InputRecording")
      .Static()
      .StaticMethod("Begin", [] { InputRecording::Begin(); })
      .StaticProperty("begun", [] { return InputRecording::begun(); })
      .StaticProperty("levelFrame", [] { return InputRecording::levelFrame(); });
}
