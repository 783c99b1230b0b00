/*
 * Gives static access to application settings kept in the current world. The getters and setters
 * below go through State(), which looks the world up again on each call, so what they read or
 * write follows the world that is current at that moment. Values are stored as given, without
 * range checks. Scripts may set the frame rate, background and sleep settings, while the folders
 * and the platform are read-only to them.
 */
#include "engine/app/Application.h"

#include "engine/world/World.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Returns a reference into the world's own state, or into one process-wide fallback when there is
// no world. Don't keep it across a change of world: it would still point at the earlier world's
// state.
ApplicationState& Application::State() {
  static ApplicationState detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->app() : detached;
}

// The three path getters return references into the state rather than copies, so a caller that
// needs the old text after a Set call or a change of world must copy it first.
const std::string& Application::dataPath() { return State().dataPath; }
const std::string& Application::streamingAssetsPath() { return State().streamingAssetsPath; }
const std::string& Application::persistentDataPath() { return State().persistentDataPath; }
void Application::SetDataPath(const std::string& path) { State().dataPath = path; }
void Application::SetStreamingAssetsPath(const std::string& path) { State().streamingAssetsPath = path; }
void Application::SetPersistentDataPath(const std::string& path) { State().persistentDataPath = path; }
RuntimePlatform Application::platform() { return State().platform; }
void Application::SetPlatform(RuntimePlatform p) { State().platform = p; }
int Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }
bool Application::runInBackground() { return State().runInBackground; }
void Application::SetRunInBackground(bool v) { State().runInBackground = v; }
int Application::sleepTimeout() { return State().sleepTimeout; }
void Application::SetSleepTimeout(int v) { State().sleepTimeout = v; }
// Only records the request and the status; control returns to the caller, whose code goes on
// running. A second call replaces the exit code, so after Quit(1) and Quit(0) the status is 0.
// Nothing here clears the request again.
void Application::Quit(int exitCode) {
  State().quitRequested = true;
  State().exitCode = exitCode;
}
bool Application::quitRequested() { return State().quitRequested; }
int Application::exitCode() { return State().exitCode; }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<RuntimePlatform>("engine", "RuntimePlatform")
      .Member("OSXPlayer", RuntimePlatform::OSXPlayer)
      .Member("WindowsPlayer", RuntimePlatform::WindowsPlayer)
      .Member("Android", RuntimePlatform::Android)
      .Member("LinuxPlayer", RuntimePlatform::LinuxPlayer);
  ClassBuilder<SleepTimeout>("engine", "SleepTimeout")
      .Static()
      .Constant("NeverSleep", SleepTimeout::NeverSleep)
      .Constant("SystemSetting", SleepTimeout::SystemSetting);
  ClassBuilder<Application>("engine", "Application")
      .Static()
      .StaticProperty("dataPath", &Application::dataPath)
      .StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath)
      .StaticProperty("persistentDataPath", &Application::persistentDataPath)
      .StaticProperty("platform", &Application::platform)
      .StaticProperty("isEditor", &Application::isEditor)
      .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
      .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate)
      .StaticProperty("runInBackground", &Application::runInBackground, &Application::SetRunInBackground)
      .StaticProperty("sleepTimeout", &Application::sleepTimeout, &Application::SetSleepTimeout)
      .Method("Quit", &Application::Quit, {Arg("exitCode", 0)});
}
