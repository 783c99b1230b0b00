/*
 * Registers the "api" subcommand, which writes the generated script annotations to standard output
 * or to a file. Parsing the command line only stores a runner; the text is generated when that
 * runner is called, and its return value is the exit status. A file is written under a temporary
 * name first, and both the write and the rename report failure through the same helper.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "host/Commands.h"
#include "src/lua/ApiAnnotations.h"

namespace host {

namespace {

constexpr const char* kApiHelp = R"(
Writes annotations of every class, enumeration and namespace scripts can reach, in the
annotation format Lua language servers read. Put the file in the editor's workspace (or its
library path) to get completion and type checks for engine.*, the namespace tables and the
global classes.

Example:
  tolva api --out tolva_api.lua
)";

// An error of 0 means no system reason is known, so only the path is printed. It returns 1 so
// callers can pass the result straight on as the exit status.
int WriteFailed(const std::string& outFile, int error) {
  std::cerr << "tolva api: could not write " << outFile;
  if (error != 0) std::cerr << ": " << std::strerror(error);
  std::cerr << "\n";
  return 1;
}

int RunApi(const std::string& outFile) {
  const std::string text = ApiAnnotations::Generate();
  if (outFile.empty()) {
    std::cout << text;
    std::cout.flush();
    // Output is buffered, so a full disk or closed pipe may only show once the flush above has
    // run.
    if (!std::cout) {
      std::cerr << "tolva api: could not write the annotations to standard output\n";
      return 1;
    }
    return 0;
  }
  // Written beside the target and renamed over it, so a failed write leaves
  // no half-written file behind.
  const std::string temp = outFile + ".tmp";
  // Streams need not set errno when they fail. Clearing it keeps an older, unrelated error from
  // being printed as the reason.
  errno = 0;
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Checked after close, which flushes, so this one test covers opening, writing and the final
    // flush.
    if (!file) {
      int error = errno;
      std::remove(temp.c_str());
      return WriteFailed(outFile, error);
    }
  }
  if (std::rename(temp.c_str(), outFile.c_str()) != 0) {
    // Saved before std::remove, which may change errno.
    int error = errno;
    std::remove(temp.c_str());
    return WriteFailed(outFile, error);
  }
  std::cout << "Wrote the script API annotations to " << outFile << "\n";
  return 0;
}

}  // namespace

void AddApiCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  // Shared because the option writes into this string during parsing and the runner reads it
  // later, both after this function has returned.
  auto outFile = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand("api", "Write annotations of the script API for Lua editors");
  cmd->footer(kApiHelp);
  cmd->add_option("--out", *outFile, "The file to write (default: standard output)")->type_name("FILE");
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner, outFile] { runner = [outFile] { return RunApi(*outFile); }; });
}

}  // namespace host
