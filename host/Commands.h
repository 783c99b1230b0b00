#pragma once
// The tolva program's subcommands. Each lives in its own file and registers
// itself on the CLI here; main.cpp only wires them up.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace host {

// Options every command takes.
struct CommonOptions {
  std::string logFile;
};

// Adds --log to a command; the file gets one line per log message with its level.
void AddCommonOptions(CLI::App& command, CommonOptions& options);
// Applies the common options before a command runs. Returns false (after
// printing why) if one can't be honoured.
bool ApplyCommonOptions(const CommonOptions& options);

// Points the current world's application at an app folder made by
// `tolva pack` (its StreamingAssets and built-in Resources) and, when `data`
// isn't empty, at that persistent-data folder.
void UseAppFolders(const std::string& app, const std::string& data);

// A command returns the program's exit status.
using CommandRunner = std::function<int()>;
// The status of a command stopped by its --max-seconds limit.
constexpr int kExitTimedOut = 124;

void AddVersionCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddPackCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddServeCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddExecCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddApiCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddKeygenCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);
void AddRunCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner);

}  // namespace host
