/*
 * Collects log messages through a LogHub listener registered from construction to destruction. The
 * listener appends under the mutex and the queries take the same mutex, so a test can read while
 * other threads log.
 */
#include "tests/support/LogCapture.h"

namespace tolva::test {

LogCapture::LogCapture() {
  // Registered in the constructor body, when the mutex and list already exist, because a message
  // may arrive at once.
  id_ = engine::LogHub::Get().AddThreadedListener([this](const engine::LogMessage& m) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(m);
  });
}

LogCapture::~LogCapture() { engine::LogHub::Get().RemoveListener(id_); }

std::vector<engine::LogMessage> LogCapture::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<std::string> LogCapture::Texts(engine::LogType type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (auto& m : messages_)
    if (m.type == type) out.push_back(m.condition);
  return out;
}

bool LogCapture::Contains(const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& m : messages_)
    if (m.condition.find(fragment) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

}  // namespace tolva::test
