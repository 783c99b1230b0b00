// tolva: the command-line program. Parses the command line, applies the
// options every command shares, and runs the chosen command.
#include <CLI/CLI.hpp>
#include <iostream>

#include "host/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"tolva: native client shell for Lua-scripted 2D games"};
  app.require_subcommand(0, 1);
  host::CommonOptions options;
  host::AddCommonOptions(app, options);
  host::CommandRunner runner;
  host::AddVersionCommand(app, options, runner);
  host::AddPackCommand(app, options, runner);
  host::AddKeygenCommand(app, options, runner);
  host::AddServeCommand(app, options, runner);
  host::AddExecCommand(app, options, runner);
  host::AddApiCommand(app, options, runner);
  host::AddRunCommand(app, options, runner);

  CLI11_PARSE(app, argc, argv);
  if (!runner) {
    std::cout << app.help();
    return 0;
  }
  if (!host::ApplyCommonOptions(options)) return 2;
  return runner();
}
