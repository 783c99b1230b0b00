/*
 * Runs a Lua script inside a client environment, then runs frames until the script quits or time
 * runs out. The order matters: the deadline is set first, then the world is created, its folders
 * are set, and only then is the Lua environment fetched and the script run. A script that quits
 * during its first run ends the command before any frame. The exit status comes from the
 * application, from a script error, or from the time limit.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/world/World.h"
#include "host/Commands.h"
#include "src/lua/LuaDeadline.h"
#include "src/lua/LuaManager.h"
#include "src/lua/LuaUpdater.h"

namespace host {

namespace {


// A maxSeconds of 0 means no limit, and an empty data folder means preferences are not opened
// here.
struct ExecArgs {
  std::string script;
  std::string app = ".";
  std::string data;
  double maxSeconds = 0;
};

int TimedOut(const ExecArgs& args) {
  std::cerr << "tolva exec: stopped after " << args.maxSeconds << " seconds\n";
  return kExitTimedOut;
}

int RunExec(const ExecArgs& args) {
  std::ifstream in(args.script, std::ios::binary);
  if (!in) {
    std::cerr << "tolva exec: cannot read " << args.script << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  // One limit for the script's first run and the frames after it; set before
  // the Lua environment exists, so the environment checks it while code runs.
  using Clock = std::chrono::steady_clock;
  constexpr double kLongest = 1e9;  // about 30 years; keeps the clock arithmetic in range
  // The cap is applied before the cast: a request of 1e300 seconds becomes 1e9, which the clock's
  // integer ticks can hold.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::min(args.maxSeconds, kLongest)));
  // Clears the deadline on every return path. Being declared before the world, it is destroyed
  // after it, so the limit still holds while the world is torn down.
  struct DeadlineScope {
    explicit DeadlineScope(std::optional<Clock::time_point> at) {
      if (at) LuaDeadline::Set(*at);
    }
    ~DeadlineScope() { LuaDeadline::Clear(); }
  } limit(args.maxSeconds > 0 ? std::optional(deadline) : std::nullopt);

  engine::World world;
  UseAppFolders(args.app, args.data);
  if (!args.data.empty()) {
    if (!engine::PlayerPrefs::Open(args.data)) {
      std::cerr << "tolva exec: cannot open the data folder " << args.data << "\n";
      return 1;
    }
  }

  LuaManager* lua = LuaManager::Instance();
  // The leading "@" is Lua's mark for a chunk name that is a file name, so messages show the
  // script's path and line.
  LuaCallResult result = lua->luaEnv->DoString(text.str(), "@" + args.script);
  if (!result.ok) {
    std::cerr << result.error.Text() << "\n";
    // A script stopped by the limit also comes back as a failed call; the deadline tells it apart
    // from an ordinary error.
    return LuaDeadline::passed() ? TimedOut(args) : 1;
  }
  if (engine::Application::quitRequested()) return engine::Application::exitCode();

  // The script's global Update / LateUpdate / FixedUpdate run every frame.
  LuaUpdater* updater = lua->gameObject()->GetComponent<LuaUpdater>();
  // Reuses an updater already on the object, so that a second one isn't added beside it.
  if (!updater) updater = lua->gameObject()->AddComponent<LuaUpdater>();
  updater->Restart(lua->GetLuaEnv());

  // The same deadline covers the frames: with a limit of 10 seconds, a script that took 4 leaves 6
  // for them.
  if (args.maxSeconds > 0 ? !world.RunUntil(deadline) : !world.Run()) return TimedOut(args);
  return engine::Application::exitCode();
}

}  // namespace

void AddExecCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  auto args = std::make_shared<ExecArgs>();
  auto* cmd = app.add_subcommand("exec", "Run a Lua script in a client environment until it quits");
  cmd->footer(
      "\nThe script runs with the client's Lua environment, then frames run in real time until it\n"
      "calls engine.Application.Quit(code) (the exit status). A script error prints its message\n"
      "and exits with 1; running out of --max-seconds exits with 124, also while a script never\n"
      "returns (the limit stops running Lua code).\n");
  cmd->add_option("SCRIPT", args->script, "Lua script file")->required();
  cmd->add_option("--app", args->app, "app folder (its StreamingAssets holds the packaged files)");
  cmd->add_option("--data", args->data, "data folder: persistent files and preferences");
  cmd->add_option("--max-seconds", args->maxSeconds, "stop after this many seconds (0: no limit)")
      ->check(CLI::NonNegativeNumber);
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner, args] {
    runner = [args] { return RunExec(*args); };
  });
}

}  // namespace host
