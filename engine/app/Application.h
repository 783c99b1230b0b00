#pragma once
// Application facts (`engine.Application` for scripts): folders set by the
// host, platform, frame-rate target, background and sleep settings, pause and
// focus events, and quitting with an exit status. The facts belong to the
// current world (a fresh world starts with defaults).
#include <functional>
#include <string>

namespace engine {

enum class RuntimePlatform { LinuxPlayer = 13, Android = 11, IPhonePlayer = 8, WindowsPlayer = 2, OSXPlayer = 1 };

// Never a negative timeout: these are the values scripts set.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

struct ApplicationState {
  std::string dataPath;
  std::string streamingAssetsPath;
  std::string persistentDataPath;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  int targetFrameRate = 60;
  bool runInBackground = false;
  int sleepTimeout = SleepTimeout::SystemSetting;
  bool isPlaying = true;
  bool quitRequested = false;
  int exitCode = 0;
};

class Application {
 public:
  static const std::string& dataPath();
  static const std::string& streamingAssetsPath();
  static const std::string& persistentDataPath();
  static void SetDataPath(const std::string& path);
  static void SetStreamingAssetsPath(const std::string& path);
  static void SetPersistentDataPath(const std::string& path);

  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform p);
  // Always false: Tolva has no editor.
  static constexpr bool isEditor() { return false; }
  static bool isMobilePlatform() { return platform() == RuntimePlatform::Android; }

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool runInBackground();
  static void SetRunInBackground(bool v);
  static int sleepTimeout();
  static void SetSleepTimeout(int v);

  // Ends the program after the current frame with `exitCode`.
  static void Quit(int exitCode = 0);
  static bool quitRequested();
  static int exitCode();

  // The state of the current world; tests and the host may reach it directly.
  static ApplicationState& State();
};

}  // namespace engine
