#include <CLI/CLI.hpp>
#include <iostream>

#include "engine/log/LogHub.h"

int main(int argc, char** argv) {
  CLI::App app{"tolva: native client shell for Lua-scripted 2D games"};
  app.require_subcommand(0, 1);
  std::string logFile;
  app.add_option("--log", logFile, "Append one line per log message, with its level, to FILE");
  CLI11_PARSE(app, argc, argv);
  if (!logFile.empty() && !engine::LogHub::Get().SetLogFile(logFile)) {
    std::cerr << "cannot open log file " << logFile << "\n";
    return 2;
  }
  std::cout << app.help();
  return 0;
}
