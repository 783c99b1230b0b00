/*
 * Implements what several commands share: the --log option, its application before a command runs,
 * and the folder setup that points the application and its resources at a packed app.
 */
#include <filesystem>
#include <iostream>

#include "engine/app/Application.h"
#include "engine/log/LogHub.h"
#include "engine/resources/Resources.h"
#include "host/Commands.h"
#include "host/tools/ContentPacker.h"

namespace host {

// The option writes into `options` during parsing, so that object must outlive the parse.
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

void UseAppFolders(const std::string& app, const std::string& data) {
  const std::filesystem::path root(app);
  engine::Application::SetDataPath(app);
  engine::Application::SetStreamingAssetsPath((root / std::string(ContentPacker::StreamingAssetsFolder)).string());
  engine::Resources::SetRoot((root / std::string(ContentPacker::ResourcesFolder)).string());
  // An empty `data` leaves the persistent-data path as it was.
  if (!data.empty()) engine::Application::SetPersistentDataPath(data);
}

}  // namespace host
