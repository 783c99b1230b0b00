#include <iostream>

#include "engine/log/LogHub.h"
#include "host/Commands.h"

namespace host {

void AddCommonOptions(CLI::App& command, CommonOptions& options) {
  command.add_option("--log", options.logFile, "Append one line per log message, with its level, to FILE")
      ->type_name("FILE");
}

bool ApplyCommonOptions(const CommonOptions& options) {
  if (!options.logFile.empty() && !engine::LogHub::Get().SetLogFile(options.logFile)) {
    std::cerr << "tolva: cannot open log file " << options.logFile << "\n";
    return false;
  }
  return true;
}

}  // namespace host
