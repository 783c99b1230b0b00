/*
 * Defines a Lua table of recording functions in the current Lua environment, and steps a world
 * against the real clock. The Lua functions pass their name and arguments to launcher_record, a
 * C++ function that files them under a mutex in a shared record, which Prompts and Calls copy out.
 * The environment has to exist before Install, and Install has to run before SetAutoAnswer or
 * Answer, since those index the table it creates.
 */
#include "tests/support/LauncherScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "src/lua/LuaManager.h"

namespace tolva::test {

namespace {

// Clearing the flag when auto-answer is off keeps an earlier answer from counting for a new
// prompt.
constexpr const char* kScript = R"(
LauncherMain = { autoAnswer = ... }
function LauncherMain.ShowCheck(title, message, button, flag)
  launcher_record("ShowCheck", title .. "|" .. message .. "|" .. button .. "|" .. flag)
  if LauncherMain.autoAnswer then LauncherMain[flag] = true else LauncherMain[flag] = nil end
end
function LauncherMain.GetTargetVersionSuccess(version) launcher_record("GetTargetVersionSuccess", version) end
function LauncherMain.UpdateFinish(restart) launcher_record("UpdateFinish", tostring(restart)) end
function BackgroundDownloadFinish(text) launcher_record("BackgroundDownloadFinish", text) end
)";

void Run(const std::string& text) {
  LuaCallResult r = LuaManager::Instance()->luaEnv->DoString(text, "launcher");
  EXPECT_TRUE(r.ok) << r.error.Text();
}

}  // namespace

LauncherScript::LauncherScript(bool autoAnswer) : autoAnswer_(autoAnswer) {}

// Builds a new table from autoAnswer_, which SetAutoAnswer leaves alone, so a repeated Install
// goes back to the constructor's setting.
void LauncherScript::Install() const {
  LuaEnv* env = LuaManager::Instance()->GetLuaEnv();
  ASSERT_NE(env, nullptr);
  // The closure shares ownership of the record, so Lua can still call it after this object is
  // gone.
  std::shared_ptr<Record> record = record_;
  env->SetGlobal("launcher_record", engine::Value::FromFunction([record](std::vector<engine::Value>& args) {
                   std::string what = args.size() > 0 ? args[0].ToString() : "";
                   std::string arg = args.size() > 1 ? args[1].ToString() : "";
                   std::lock_guard<std::mutex> lock(record->mutex);
                   if (what == "ShowCheck")
                     record->prompts.push_back(arg);
                   else
                     record->calls.push_back(what + ":" + arg);
                   return engine::Value();
                 }));
  // The chunk's vararg carries the auto-answer setting.
  Run(std::string("return (function(...) ") + kScript + " end)(" + (autoAnswer_ ? "true" : "false") + ")");
}

void LauncherScript::SetAutoAnswer(bool on) const {
  Run(std::string("LauncherMain.autoAnswer = ") + (on ? "true" : "false"));
}

void LauncherScript::Answer(const std::string& flag) const { Run("LauncherMain['" + flag + "'] = true"); }

std::vector<std::string> LauncherScript::Prompts() const {
  std::lock_guard<std::mutex> lock(record_->mutex);
  return record_->prompts;
}

std::vector<std::string> LauncherScript::Calls() const {
  std::lock_guard<std::mutex> lock(record_->mutex);
  return record_->calls;
}

bool StepUntilReal(engine::World& world, const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    world.Step(1.0 / 60.0);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last check catches work that finished during the final sleep; with seconds at 0 it is the
  // only check and no frame runs.
  return done();
}

void StepForReal(engine::World& world, double seconds) {
  StepUntilReal(world, [] { return false; }, seconds);
}

}  // namespace tolva::test
