// tolva run: starts an application the way a device starts it. The launch
// scene's GameLaunch runs the launch, the launcher script takes over, and
// frames run in real time until the scripts quit.
//
// Without --app it shows the whole update flow on the sample game: the
// sample is packed twice into a temporary folder (the app at 1.0.0, a newer
// 1.0.1 on a content server embedded on loopback, both signed with a key made
// for this run), and the client updates itself from 1.0.0 to 1.0.1.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/FileIo.h"
#include "engine/java/JavaBridge.h"
#include "engine/log/LogHub.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "host/Commands.h"
#include "host/tools/AppSettings.h"
#include "host/tools/ContentPacker.h"
#include "host/tools/ContentServer.h"
#include "host/tools/InputRecording.h"
#include "host/tools/RunOptions.h"
#include "host/tools/TerminalConsole.h"
#include "src/core/Setting.h"
#include "src/lua/LuaDeadline.h"
#include "src/sdk/desktop/LittleGameHelperStandIn.h"
#include "src/sdk/desktop/MediaScannerStandIn.h"
#include "src/update/ResMapSignature.h"
#include "tolva/BuildConfig.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr int kInterrupted = 130;
constexpr double kLongestRun = 1e9;  // seconds, about 30 years; keeps the clock arithmetic in range

constexpr const char* kBuiltInVersion = "1.0.0";
constexpr const char* kServerVersion = "1.0.1";
// Appended to the newer copy's GameMain.lua, so the update visibly changes the game.
constexpr const char* kUpdatedGreeting =
    "\n-- Added by tolva run for its demo update.\n"
    "GameMain.news = \"This greeting came with the update to 1.0.1.\"\n";
constexpr const char* kUpdatedCredits = "Updated in the background with version 1.0.1.\n";
// The demo update's download is paced to this, so its few megabytes of
// generated pictures and tones take a few seconds to watch.
constexpr uint64_t kDemoBytesPerSecond = 1 << 20;

constexpr const char* kRunHelp = R"(
Starts an application: APP/StreamingAssets (the packaged files), APP/Resources and the scene
list APP/Scenes/scenes.json, as written by `tolva pack --out APP`. Scene 0 (the launch scene
with GameLaunch) loads, the launcher script takes over, and frames run in real time until a
script calls engine.Application.Quit(code), the exit status. Out of --max-seconds: 124;
Ctrl-C: 130. Persistent files and preferences live in --data (default: APP/data).

Scripts see the options as RunOptions.server and RunOptions.yes, and use TerminalConsole for
status lines, the progress bar and questions (--yes answers every question at once).

Without --app, runs the sample game (content/sample) through a whole update: it is packed as
version 1.0.0 (the app) and 1.0.1 (served on 127.0.0.1 by an embedded content server) into a
temporary folder that is removed at the end; --data keeps the installed state elsewhere.
The update carries a few megabytes of pictures and tones made for the run, and the embedded
server sends them at 1 MB/s so the progress can be watched; --no-pace sends at full speed.

The sample's level (after its update and notice): arrow keys or A/D move, Space jumps (again
in the air for a second jump), Up and Down climb the ladder. --record FILE writes the level's
key presses frame by frame; --input FILE replays them and quits after the recording's last
frame, so the run repeats exactly (both step every frame by exactly one physics step).

Examples:
  tolva run                      the sample game's update, then the game
  tolva run --yes --max-seconds 60
  tolva pack content/sample --out app --server-out www --version 1.0.0
  tolva serve www --port 8000 &
  tolva run --app app --server http://127.0.0.1:8000/
)";

struct RunArgs {
  std::string app;
  std::string data;
  std::string server;
  bool yes = false;
  double maxSeconds = 0;
  bool window = false;
  bool headless = false;
  std::string screenshot;
  long long atFrame = 0;
  std::vector<std::string> clickAt;  // "X,Y" (at --at-frame) or "X,Y@FRAME", window pixels, y down
  std::string audioWav;
  bool noPace = false;
  std::string input;   // a recording to replay
  std::string record;  // where to write one
};

// A point "X,Y" of whole window pixels.
bool ParsePoint(const std::string& text, int& x, int& y) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%d,%d%c", &x, &y, &tail) == 2 && x >= 0 && y >= 0;
}

struct Click {
  int x = 0, y = 0;
  long long frame = 0;
};

// "X,Y" clicks at `defaultFrame`, "X,Y@FRAME" at FRAME (the first frame is 1).
bool ParseClick(const std::string& text, long long defaultFrame, Click& click) {
  const size_t at = text.find('@');
  click.frame = defaultFrame;
  if (at != std::string::npos) {
    const std::string frame = text.substr(at + 1);
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(frame.c_str(), &end, 10);
    if (frame.empty() || *end != 0 || errno != 0 || n < 1) return false;
    click.frame = n;
  }
  return ParsePoint(text.substr(0, at), click.x, click.y) && click.frame >= 1;
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// Writes `bytes` to `file` through a temporary file beside it, so a reader
// never sees half a picture.
bool WriteWholeFile(const fs::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
  const fs::path temp = file.string() + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && !engine::WriteFully(fd, bytes.data(), bytes.size());
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    error = "cannot write " + file.string() + ": " + (ec ? ec.message() : std::strerror(errno));
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// The window (or headless screen) and the sound output of a run, and its
// test hooks: the screenshot and the synthetic click at --at-frame.
class Presentation {
 public:
  Presentation(const RunArgs& args, const AppSettings& settings) : args_(args), settings_(settings) {
    for (const std::string& text : args.clickAt) {
      Click click;
      if (ParseClick(text, args.atFrame, click)) clicks_.push_back(click);  // checked before the run
    }
    std::stable_sort(clicks_.begin(), clicks_.end(), [](const Click& a, const Click& b) { return a.frame < b.frame; });
  }

  void Open(engine::World& world) {
    engine::RenderSystem* rs = engine::RenderSystem::Of(&world);
    const bool window = args_.window || (!args_.headless && HasDisplay());
    if (window)
      rs->UseWindow(settings_.width, settings_.height, settings_.title, true);
    else
      rs->UseHeadless(settings_.width, settings_.height);
    RunOptions::SetWindow(rs->device() && !rs->device()->headless());
    if (RunOptions::window())
      TerminalConsole::WriteLine("Window \"" + settings_.title + "\" " + std::to_string(rs->device()->width()) + "x" +
                                 std::to_string(rs->device()->height()) + " (" + rs->device()->rendererName() + ")");
    else if (window)
      TerminalConsole::WriteLine("No window could be opened: drawing in memory only");
    engine::AudioOutputSettings audio;
    // The launch goes on while the sound device opens.
    audio.openInBackground = true;
    if (!args_.audioWav.empty()) {
      audio.sink = engine::AudioOutputSettings::Sink::File;
      audio.filePath = args_.audioWav;
    }
    world.audio().Open(audio);
    // The frame's drawing as the render system does it, with the hooks
    // between drawing and presenting (where the frame is complete).
    // The frame that asks to quit is never shown, so it isn't drawn either
    // (unless its screenshot is due): drawing it was most of the time the
    // program took to end.
    world.SetPresentation([this, rs, &world] {
                            if (!engine::Application::quitRequested() || ScreenshotDue(world)) rs->RenderFrame();
                          },
                          [this, rs, &world] {
                            AtFrameEnd(world, *rs);
                            rs->Present();
                          });
  }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  // The frame --at-frame counts: a replay's frames are the level's.
  long long CountedFrame(engine::World& world) const {
    return args_.input.empty()       ? world.time().frameCount
           : InputRecording::begun() ? InputRecording::levelFrame()
                                     : -1;
  }

  bool ScreenshotDue(engine::World& world) const {
    return !args_.screenshot.empty() && CountedFrame(world) == args_.atFrame;
  }

  void AtFrameEnd(engine::World& world, engine::RenderSystem& rs) {
    const long long frame = CountedFrame(world);
    InputRecording::AfterFrame(world);
    // One press at a time, released a frame later as a finger would; a click
    // due while another is down waits for the frame after its release.
    if (pendingUp_) {
      Inject(world, SDL_MOUSEBUTTONUP, *pendingUp_);
      pendingUp_.reset();
    } else if (frame >= 1 && !clicks_.empty() && clicks_.front().frame <= frame) {
      pendingUp_ = clicks_.front();
      clicks_.pop_front();
      Inject(world, SDL_MOUSEMOTION, *pendingUp_);
      Inject(world, SDL_MOUSEBUTTONDOWN, *pendingUp_);
    }
    if (frame != args_.atFrame || args_.screenshot.empty()) return;
    engine::Ref<engine::Texture2D> shot = rs.CaptureScreen();
    std::string error;
    if (!shot) {
      error_ = "nothing to take a screenshot of at frame " + std::to_string(frame);
    } else if (!WriteWholeFile(args_.screenshot, shot->EncodeToPNG(), error)) {
      error_ = error;
    } else {
      TerminalConsole::WriteLine("Screenshot of frame " + std::to_string(frame) + " saved to " + args_.screenshot);
    }
    if (!error_.empty()) engine::Application::Quit(1);
  }

  // A left-button event at the click point, through SDL's queue when it has
  // one (the window's events go that way), else straight to the input.
  static void Inject(engine::World& world, Uint32 type, const Click& click) {
    const int x = click.x, y = click.y;
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_PushEvent(&e) != 1) world.input().Feed(e);
  }

  const RunArgs& args_;
  AppSettings settings_;
  std::string error_;
  std::deque<Click> clicks_;  // by frame
  std::optional<Click> pendingUp_;
};

// Whether a content server address is one the web layer can fetch from.
bool IsServerAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "file://"})
    if (url.rfind(scheme, 0) == 0 && url.size() > std::strlen(scheme)) return true;
  return false;
}

// The folder of the running program.
fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// content/sample beside the program or in a folder above it (a build folder
// inside the source tree), else where the build was configured.
std::optional<fs::path> FindSampleContent() {
  std::error_code ec;
  for (fs::path dir = ProgramFolder(); !dir.empty(); dir = dir.parent_path()) {
    fs::path candidate = dir / "content" / "sample";
    if (fs::is_regular_file(candidate / "pack.json", ec)) return candidate;
    if (dir == dir.parent_path()) break;
  }
  fs::path configured = TOLVA_SAMPLE_CONTENT_DIR;
  if (fs::is_regular_file(configured / "pack.json", ec)) return configured;
  return std::nullopt;
}

// A folder of our own under the system's temporary folder, removed with
// everything in it when the run ends.
class TempFolder {
 public:
  bool Create() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolva-run-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    path_ = pattern;
    return true;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Appends to a file of the sample that must be there.
bool AppendText(const fs::path& file, const std::string& text, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    error = "the sample game lacks " + file.filename().string() + " (" + file.string() + ")";
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
  out.flush();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// A picture of `width` x `height`: a colour gradient under fine noise, so
// it weighs about what a real painted picture does.
bool WriteDemoPicture(const fs::path& file, int width, int height, uint32_t seed, std::string& error) {
  engine::Texture2D picture(width, height, engine::TextureFormat::RGBA32, file.stem().string());
  uint32_t state = seed | 1;
  auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state & 0xff) / 255.0f - 0.5f;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = float(x) / float(width), v = float(y) / float(height);
      picture.SetPixel(x, y, engine::Color(std::clamp(0.2f + 0.6f * u + 0.15f * noise(), 0.0f, 1.0f),
                                           std::clamp(0.3f + 0.4f * v + 0.15f * noise(), 0.0f, 1.0f),
                                           std::clamp(0.7f - 0.5f * u * v + 0.15f * noise(), 0.0f, 1.0f), 1.0f));
    }
  return WriteWholeFile(file, picture.EncodeToPNG(), error);
}

// A 16-bit mono WAV of a `seconds` long tone at `hz`, fading in and out.
bool WriteDemoTone(const fs::path& file, double hz, double seconds, std::string& error) {
  constexpr int kRate = 44100;
  const auto frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double envelope = std::min({1.0, t * 20, (seconds - t) * 20});
    samples[i] = static_cast<int16_t>(std::lround(9000.0 * envelope * std::sin(2 * M_PI * hz * t)));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  bool ok = out && sf_write_short(out, samples.data(), static_cast<sf_count_t>(frames)) ==
                       static_cast<sf_count_t>(frames);
  if (!ok) error = "cannot write " + file.string() + ": " + sf_strerror(out);
  if (out && sf_close(out) != 0 && ok) {
    ok = false;
    error = "cannot write " + file.string();
  }
  return ok;
}

// The demo update's weight: pictures and tones made now, in a folder of
// their own (one more bundle) and beside the sample's sound.
bool AddDemoContent(const fs::path& package, std::string& error) {
  std::error_code ec;
  fs::create_directories(package / "Art", ec);
  if (ec) {
    error = "cannot create " + (package / "Art").string() + ": " + ec.message();
    return false;
  }
  return WriteDemoPicture(package / "Art" / "Backdrop.png", 1024, 1024, 7, error) &&
         WriteDemoPicture(package / "Art" / "Tiles.png", 512, 512, 11, error) &&
         WriteDemoTone(package / "Sound" / "tone-a.wav", 440.0, 3.0, error) &&
         WriteDemoTone(package / "Sound" / "tone-e.wav", 659.3, 3.0, error);
}

// Writes a secret into a new file that only its owner can read, from the start.
bool WritePrivateFile(const fs::path& file, const std::string& text, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && !engine::WriteFully(fd, text.data(), text.size());
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) error = "cannot write " + file.string() + ": " + std::strerror(errno);
  return ok;
}

bool Pack(const fs::path& content, const fs::path& app, const fs::path& www, const std::string& version,
          const fs::path& signKey, std::string& error, std::vector<std::string> previous = {}) {
  ContentPacker::Options options;
  options.previous = std::move(previous);
  options.contentDir = content.string();
  options.appDir = app.string();
  options.serverDir = www.string();
  options.version = version;
  options.signKeyFile = signKey.string();
  ContentPacker packer(options);
  if (!packer.Pack()) {
    error = "packing " + content.string() + " as " + version + " failed: " + packer.error();
    return false;
  }
  return true;
}

// The sample's app and server folders in `temp`: the sample as it is at the
// built-in version, and a copy with a new greeting and new credits at the
// server version with patches from the built-in one, both signed with one
// fresh key.
bool PrepareSample(const fs::path& sample, const fs::path& temp, std::string& error) {
  std::string privatePem, publicPem;
  if (!ResMapSignature::GenerateKeyPair(privatePem, publicPem)) {
    error = "cannot make a signing key";
    return false;
  }
  const fs::path key = temp / "sign-key.pem";
  if (!WritePrivateFile(key, privatePem, error)) return false;

  const fs::path newer = temp / ("content-" + std::string(kServerVersion));
  std::error_code ec;
  fs::copy(sample, newer, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + sample.string() + ": " + ec.message();
    return false;
  }
  const fs::path package = newer / "Assets" / "AssetsPackage";
  if (!AppendText(package / "Lua" / "GameMain.lua", kUpdatedGreeting, error) ||
      !AppendText(package / "Extras" / "credits.txt", kUpdatedCredits, error) ||
      !AddDemoContent(package, error))
    return false;

  const fs::path www = temp / "www";
  if (!Pack(sample, temp / "app", www, kBuiltInVersion, key, error) ||
      // Patches from the installed version, so the update fetches only what changed.
      !Pack(newer, temp / ("app-" + std::string(kServerVersion)), www, kServerVersion, key, error,
            {(www / ("v" + std::string(kBuiltInVersion))).string()}))
    return false;
  fs::remove(key, ec);
  return true;
}

// Turns SIGINT and SIGTERM into a quit of the frame loop (status 130), so the
// run ends its frame, stops its server and removes its temporary folder. The
// signals are blocked in every thread and taken by this one, which sleeps
// until one comes; Stop wakes it at once with SIGUSR2 (blocked too, so only
// this thread ever takes it).
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() {
    Stop();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  // Starts taking signals for `world`; call after it exists.
  void Watch(engine::World& world) {
    thread_ = std::thread([this, &world] {
      while (!stop_) {
        const int sig = sigwaitinfo(&set_, nullptr);
        if (sig < 0 || sig == SIGUSR2) continue;
        if (interrupted_.exchange(true)) _exit(kInterrupted);  // a second signal: stop at once
        world.Post([] { engine::Application::Quit(kInterrupted); });
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (!thread_.joinable()) return;
    pthread_kill(thread_.native_handle(), SIGUSR2);
    thread_.join();
  }

 private:
  sigset_t set_{};
  sigset_t previous_{};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> interrupted_{false};
};

// The engine log goes to --log; the terminal shows only what went wrong.
class TerminalLog {
 public:
  TerminalLog() {
    engine::LogHub::Get().SetConsoleEnabled(false);
    id_ = engine::LogHub::Get().AddMainThreadListener([](const engine::LogMessage& m) {
      if (m.type == engine::LogType::Log || m.type == engine::LogType::Warning) return;
      TerminalConsole::WriteLine("[" + std::string(engine::LogTypeName(m.type)) + "] " + m.condition);
    });
  }
  ~TerminalLog() {
    engine::LogHub::Get().RemoveListener(id_);
    engine::LogHub::Get().SetConsoleEnabled(true);
  }

 private:
  int id_ = 0;
};

int Fail(const std::string& why) {
  TerminalConsole::EndProgress();
  std::cerr << "tolva run: " << why << "\n";
  return 1;
}

// Runs the app in `app` with persistent data in `data` until it quits.
int RunApp(const fs::path& app, const fs::path& data, const std::string& server, const RunArgs& args,
           StopSignals& signals) {
  std::error_code ec;
  const fs::path sceneList = app / std::string(ContentPacker::SceneListFile);
  if (!fs::is_directory(app / std::string(ContentPacker::StreamingAssetsFolder), ec) ||
      !fs::is_regular_file(sceneList, ec))
    return Fail(app.string() + " is not an app folder (it needs StreamingAssets and " +
                std::string(ContentPacker::SceneListFile) + "; see tolva pack)");
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data, ec)) return Fail("cannot create the data folder " + data.string());

  RunOptions::Set(server, args.yes);
  RunOptions::SetInputFiles(args.input, args.record);
  TerminalConsole::SetAutoAnswer(args.yes);
  if (!args.input.empty()) {
    std::string why;
    if (!InputRecording::LoadReplay(args.input, why)) return Fail("--input: " + why);
  }

  std::string error;
  std::optional<AppSettings> settings = AppSettings::Load(app.string(), error);
  if (!settings) return Fail(error);

  int status = kExitTimedOut;
  Presentation presentation(args, *settings);
  {
    engine::World world;
    UseAppFolders(app.string(), data.string());
    engine::Screen::SetResolution(settings->width, settings->height);
    presentation.Open(world);
    if (!args.input.empty() || !args.record.empty()) {
      // One physics step per frame, every frame exactly as long: a replay
      // then meets the recorded run's state frame by frame.
      world.SetFrameStep(engine::Time::fixedDeltaTime());
      world.app().targetFrameRate = RunOptions::window() ? static_cast<int>(1 / engine::Time::fixedDeltaTime() + 0.5) : 0;
      if (!args.record.empty()) InputRecording::StartRecording(args.record);
    }
    // The scripts' SDK calls reach desktop stand-ins of the phone's helper
    // classes and media scanner; saved photos go below the data folder.
    RegisterLittleGameHelperStandIns(engine::JavaBridge::Of(world));
    RegisterMediaScannerStandIns(engine::JavaBridge::Of(world));
    Setting::SetPHOTO_FOLDER((data / "photos").string());
    if (!engine::PlayerPrefs::Open(data.string())) {
      error = "cannot open the preferences in " + data.string();
    } else if (!engine::SceneManager::LoadSceneListFile(sceneList.string()) ||
               engine::SceneManager::sceneCountInBuildSettings() == 0) {
      error = "cannot read the scene list " + sceneList.string();
    } else {
      TerminalLog log;
      signals.Watch(world);
      // One limit for the frame loop and for script code that never returns
      // (the Lua environments, made during the launch, check it as they run).
      using Clock = std::chrono::steady_clock;
      const Clock::time_point deadline =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(std::min(args.maxSeconds, kLongestRun)));
      if (args.maxSeconds > 0) LuaDeadline::Set(deadline);
      if (!engine::SceneManager::LoadScene(0)) {
        error = "cannot load the launch scene (scene 0 of " + sceneList.string() + ")";
      } else if (args.maxSeconds > 0 ? world.RunUntil(deadline) : world.Run()) {
        status = engine::Application::exitCode();
      }
      signals.Stop();
      // The process ends after this run: the sound device isn't waited for.
      world.audio().CloseForExit();
      std::string recordError;
      if (!InputRecording::Finish(recordError)) error = recordError;
      TerminalConsole::Shutdown();
      if (presentation.failed()) error = presentation.error();
    }
  }
  // After the world, so nothing it tears down writes into a closed store.
  engine::PlayerPrefs::Close();
  LuaDeadline::Clear();
  if (!error.empty()) return Fail(error);
  if (status == kExitTimedOut) std::cerr << "tolva run: stopped after " << args.maxSeconds << " seconds\n";
  return status;
}

// The heap as it stands plus its pad (grown now, at once) in huge pages
// where the system allows it: the run's heap then faults in a few dozen
// pages instead of some ten thousand, and ending the process frees them in
// a millisecond instead of eight. A hint only: without it nothing changes.
void UseHugePagesForHeap() {
  const long page = sysconf(_SC_PAGESIZE);
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  if (page <= 0 || before == static_cast<uintptr_t>(-1)) return;
  // Blocks below the size malloc maps by themselves, until the heap grows.
  std::vector<void*> blocks;
  while (blocks.size() < 64 && reinterpret_cast<uintptr_t>(sbrk(0)) == before) blocks.push_back(std::malloc(64 << 10));
  for (void* block : blocks) std::free(block);
  constexpr uintptr_t kHuge = 2 << 20;
  const uintptr_t start = (before + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(static_cast<uintptr_t>(page) - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

int RunRun(const RunArgs& args) {
  if (args.window && args.headless) return Fail("--window and --headless exclude each other");
  for (const std::string& text : args.clickAt) {
    Click click;
    if (!ParseClick(text, 1, click))
      return Fail("--click-at takes X,Y or X,Y@FRAME in window pixels, not \"" + text + "\"");
    if (text.find('@') == std::string::npos && args.atFrame < 1)
      return Fail("--click-at X,Y needs --at-frame N (the first frame is 1), or write X,Y@FRAME");
  }
  if (!args.screenshot.empty() && args.atFrame < 1)
    return Fail("--screenshot needs --at-frame N (the first frame is 1)");
  if (!args.server.empty() && !IsServerAddress(args.server))
    return Fail("--server must be an http://, https:// or file:// address, not \"" + args.server + "\"");
  if (!args.input.empty() && !args.record.empty()) return Fail("--input and --record exclude each other");
  if (!args.server.empty() && args.app.empty())
    return Fail("--server needs --app: the sample game is signed for the embedded server of each run");

  // Once the options are known to be good, and before any thread starts
  // (the heap's top is read with sbrk). SDL's software renderer takes and
  // frees scratch memory for every draw; without headroom at the heap's top
  // each frame grows the heap and hands it back, faulting in fresh zeroed
  // pages each time (half of a headless frame's time). The pad is address
  // space; only pages touched stay resident.
  mallopt(M_TOP_PAD, 64 << 20);
  UseHugePagesForHeap();

  // Before any thread starts, so every thread inherits the blocked signals.
  StopSignals signals;

  if (!args.app.empty()) {
    // Absolute, since the engine turns these folders into file:// addresses.
    std::error_code ec;
    const fs::path app = fs::absolute(args.app, ec).lexically_normal();
    const fs::path data = args.data.empty() ? app / "data" : fs::absolute(args.data, ec).lexically_normal();
    return RunApp(app, data, args.server, args, signals);
  }

  std::optional<fs::path> sample = FindSampleContent();
  if (!sample) return Fail("cannot find the sample game (content/sample) beside the program or in its source tree");
  TempFolder temp;
  if (!temp.Create()) return Fail(std::string("cannot create a temporary folder: ") + std::strerror(errno));
  std::string error;
  if (!PrepareSample(*sample, temp.path(), error)) return Fail(error);

  ContentServerLimits limits;
  if (!args.noPace) limits.sendBytesPerSecond = kDemoBytesPerSecond;
  ContentServer server((temp.path() / "www").string(), limits);
  if (!server.Start(0)) return Fail("cannot start the content server: " + server.error());
  TerminalConsole::WriteLine("Sample game " + sample->string() + ": the app has version " + kBuiltInVersion +
                             ", the content server " + server.url() + " has " + kServerVersion);
  std::error_code ec;
  const fs::path data = args.data.empty() ? temp.path() / "data" : fs::absolute(args.data, ec).lexically_normal();
  int status = RunApp(temp.path() / "app", data, server.url(), args, signals);
  server.Stop();
  return status;
}

}  // namespace

void AddRunCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  auto args = std::make_shared<RunArgs>();
  auto* cmd = app.add_subcommand("run", "Run an application; with no --app, the sample game's update and game");
  cmd->footer(kRunHelp);
  cmd->add_option("--app", args->app, "app folder written by tolva pack --out")->type_name("DIR");
  cmd->add_option("--data", args->data, "data folder: persistent files and preferences")->type_name("DIR");
  cmd->add_option("--server", args->server, "content server address for the launcher (RunOptions.server)")
      ->type_name("URL");
  cmd->add_flag("--yes", args->yes, "answer every question at once");
  cmd->add_option("--max-seconds", args->maxSeconds, "stop after this many seconds with status 124 (0: no limit)")
      ->check(CLI::NonNegativeNumber)
      ->type_name("N");
  cmd->add_flag("--window", args->window, "open a window even without DISPLAY (falls back to headless)");
  cmd->add_flag("--headless", args->headless, "draw into memory only, never a window");
  cmd->add_option("--screenshot", args->screenshot, "save the screen at --at-frame as a PNG")->type_name("FILE");
  cmd->add_option("--at-frame", args->atFrame, "the frame of --screenshot and --click-at (with --input: of the level)")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  cmd->add_option("--click-at", args->clickAt,
                  "a left click at window pixel X,Y after --at-frame (or FRAME) is drawn; repeatable")
      ->type_name("X,Y[@FRAME]");
  cmd->add_option("--audio-wav", args->audioWav, "write the sound mix to a WAV file instead of the device")
      ->type_name("FILE");
  cmd->add_option("--input", args->input, "replay the key presses of a recording, frame by frame, then quit")
      ->type_name("FILE");
  cmd->add_option("--record", args->record, "record the level's key presses into FILE (see --input)")
      ->type_name("FILE");
  cmd->add_flag("--no-pace", args->noPace, "the sample's embedded server sends at full speed, not at 1 MB/s");
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner, args] { runner = [args] { return RunRun(*args); }; });
}

}  // namespace host
