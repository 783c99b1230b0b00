#pragma once
// Records every engine log message while it lives, from any thread, so tests
// assert the lines they expect instead of letting them scroll by.
#include <mutex>
#include <string>
#include <vector>

#include "engine/log/LogHub.h"

namespace tolva::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<engine::LogMessage> Messages() const;
  // Texts of messages of one level.
  std::vector<std::string> Texts(engine::LogType type) const;
  std::vector<std::string> Errors() const { return Texts(engine::LogType::Error); }
  // True if some message of any level contains `fragment`.
  bool Contains(const std::string& fragment) const;
  size_t Count(engine::LogType type) const { return Texts(type).size(); }
  void Clear();

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<engine::LogMessage> messages_;
};

}  // namespace tolva::test
