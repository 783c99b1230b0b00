#pragma once
// A stand-in for the launcher script's LauncherMain table in update tests,
// and a frame loop in real time for tests that wait on a server.
//
//   LauncherScript launcher;               // ShowCheck answers its own prompts
//   launcher.Install();                    // into LuaManager::Instance()'s environment
//   ... launcher.Prompts()                 // {"网络错误|...|重试|IEnumerator", ...}
//   launcher.SetAutoAnswer(false);         // prompts wait until Answer(flag)
//
// Every call the shell makes into the table is recorded on the C++ side, so
// the record outlives a restart of the Lua environment.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/world/World.h"

namespace tolva::test {

class LauncherScript {
 public:
  explicit LauncherScript(bool autoAnswer = true);

  // Defines LauncherMain (ShowCheck, GetTargetVersionSuccess, UpdateFinish)
  // and the global BackgroundDownloadFinish in the current environment.
  void Install() const;
  // With auto-answer ShowCheck sets the flag it names; without, it clears it.
  void SetAutoAnswer(bool on) const;
  // LauncherMain[flag] = true in the current environment.
  void Answer(const std::string& flag) const;

  // "title|message|button|flag" per ShowCheck call.
  std::vector<std::string> Prompts() const;
  // "Name:argument" per call of the other functions, e.g. "UpdateFinish:false".
  std::vector<std::string> Calls() const;

 private:
  struct Record {
    std::mutex mutex;
    std::vector<std::string> prompts;
    std::vector<std::string> calls;
  };
  bool autoAnswer_;
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

// Steps `world` one frame (1/60 s) at a time, with a short sleep between
// frames so worker threads get on, until `done()` or `seconds` of real time.
bool StepUntilReal(engine::World& world, const std::function<bool()>& done, double seconds = 10);
// Steps for `seconds` of real time.
void StepForReal(engine::World& world, double seconds);

}  // namespace tolva::test
