#include "engine/app/Application.h"

#include "engine/world/World.h"

namespace engine {

ApplicationState& Application::State() {
  static ApplicationState detached;  // used only while no world exists
  World* w = World::Current();
  return w ? w->app() : detached;
}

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
void Application::Quit(int exitCode) {
  State().quitRequested = true;
  State().exitCode = exitCode;
}
bool Application::quitRequested() { return State().quitRequested; }
int Application::exitCode() { return State().exitCode; }

}  // namespace engine
