#pragma once
// Paths and texts several test files share.
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace tolva::test {

// The content folder the end-to-end tests pack.
inline const std::string kFixtureContent = std::string(TOLVA_SOURCE_DIR) + "/tests/fixtures/content";

// A report entry as Logger queues it for `text`, with the test device and the
// context fields at their start values.
inline std::string ReportEntry(const std::string& text) {
  return "clientversion: uid:  device:TestModel/0123abcd ip: platname: platChannel:outnet scenename:Launch "
         "debug_build_ver:VUN_ALPHA_1 \n " +
         text + " ";
}

// The file names of the "begin download" lines, in order.
inline std::vector<std::string> BeginLines(const LogCapture& log) {
  std::vector<std::string> out;
  for (const std::string& text : log.Texts(engine::LogType::Log))
    if (text.rfind("begin download", 0) == 0) out.push_back(text.substr(14));
  return out;
}

}  // namespace tolva::test
