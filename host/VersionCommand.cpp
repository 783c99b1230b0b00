/*
 * Registers the subcommand whose callback stores a runner that prints one fixed line and yields
 * exit code 0.
 */
#include <iostream>

#include "host/Commands.h"

namespace host {

void AddVersionCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  auto* cmd = app.add_subcommand("version", "Print the version of this tolva build");
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner] {
    runner = [] {
      std::cout << "tolva 0.1.0\n";
      return 0;
    };
  });
}

}  // namespace host
