/*
 * Keeps the start options of a run in one process-wide record and shows them to scripts through
 * reflection. The host fills the record through the setters; the getters and the script properties
 * read the same record, without a lock.
 */
#include "host/tools/RunOptions.h"

#include "engine/reflect/ClassBuilder.h"

namespace {

struct Values {
  std::string server;
  bool yes = false;
  bool window = false;
  std::string input;
  std::string record;
};

// Built on first use, so a getter called before any setter finds empty strings and false.
Values& RunOptionValues() {
  static Values values;
  return values;
}

}  // namespace

const std::string& RunOptions::server() { return RunOptionValues().server; }
bool RunOptions::yes() { return RunOptionValues().yes; }
bool RunOptions::window() { return RunOptionValues().window; }
void RunOptions::SetWindow(bool window) { RunOptionValues().window = window; }
const std::string& RunOptions::input() { return RunOptionValues().input; }
const std::string& RunOptions::record() { return RunOptionValues().record; }
void RunOptions::SetInputFiles(std::string input, std::string record) {
  RunOptionValues().input = std::move(input);
  RunOptionValues().record = std::move(record);
}

void RunOptions::Set(std::string server, bool yes) {
  // "host/res" becomes "host/res/", while empty text stays empty because it means that no server
  // was given.
  if (!server.empty() && server.back() != '/') server += '/';
  RunOptionValues().server = std::move(server);
  RunOptionValues().yes = yes;
}

// Registers getters only, which keeps the options read-only for scripts.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<RunOptions>("", "RunOptions")
      .Static()
      .StaticProperty("server", [] { return RunOptions::server(); })
      .StaticProperty("yes", [] { return RunOptions::yes(); })
      .StaticProperty("window", [] { return RunOptions::window(); })
      .StaticProperty("input", [] { return RunOptions::input(); })
      .StaticProperty("record", [] { return RunOptions::record(); });
}
