/*
 * Writes each message to the enabled outputs, then passes it to the listeners. outputMutex_ guards
 * the console flag and the file, while mutex_ guards the listeners, the queue and the main thread
 * id; listeners are called with neither held. Messages from other threads wait in the queue until
 * DeliverQueued hands them to the main-thread listeners.
 */
#include "engine/log/LogHub.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

// Counted per thread, so a listener running on one thread doesn't suppress dispatch on another.
thread_local int LogHub::dispatchDepth_ = 0;

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

LogHub& LogHub::Get() {
  static LogHub hub;
  return hub;
}

namespace {
std::string LocalTimestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  // The remainder is the part within the second: 1700000000123 ms leaves 123, and a remainder of 7
  // is printed as ".007".
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
  return out;
}

// Each line break grows to two characters, so the reserved size is only a lower bound. Backslashes
// already in the text stay as they are.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}
}  // namespace

void LogHub::Write(LogType type, std::string_view text, std::string_view stackTrace) {
  LogMessage msg{type, std::string(text), std::string(stackTrace)};
  {
    std::lock_guard<std::mutex> lock(outputMutex_);
    if (console_) {
      // Passing data() to %s works because LogTypeName returns views of whole string literals,
      // which end in a null character.
      if (type == LogType::Log) std::fprintf(stderr, "%s\n", msg.condition.c_str());
      else std::fprintf(stderr, "[%s] %s\n", LogTypeName(type).data(), msg.condition.c_str());
    }
    if (file_) {
      std::string line = LocalTimestamp() + " [" + std::string(LogTypeName(type)) + "] " + OneLine(msg.condition);
      if (!msg.stackTrace.empty()) line += " | " + OneLine(msg.stackTrace);
      line += "\n";
      std::fwrite(line.data(), 1, line.size(), file_);
      std::fflush(file_);
    }
  }
  // Must come after the output lock is released: a listener that logs re-enters Write and would
  // deadlock on the non-recursive mutex.
  Emit(msg);
}

// Copying the shared pointers lets listeners run unlocked, and keeps one alive if it is removed
// during dispatch. A listener removed after the snapshot may still get that message.
std::vector<std::shared_ptr<LogHub::Listener>> LogHub::Snapshot(bool threaded) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::shared_ptr<Listener>> out;
  for (auto& l : listeners_)
    if (l->threaded == threaded) out.push_back(l);
  return out;
}

void LogHub::Emit(const LogMessage& msg) {
  for (auto& l : Snapshot(true)) l->fn(msg);
  // IsMainThread takes mutex_ itself, so it has to be called before the lock below.
  if (IsMainThread()) {
    NotifyMainThread(msg);
  } else {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bounded so a worker that floods the log while no frame runs can't grow it without limit.
    if (queued_.size() < 10000) queued_.push_back(msg);
  }
}

void LogHub::NotifyMainThread(const LogMessage& msg) {
  if (dispatchDepth_ > 0) return;  // written by a listener: not fed back
  ++dispatchDepth_;
  for (auto& l : Snapshot(false)) {
    try {
      l->fn(msg);
    } catch (...) {
      // A faulty listener must not break logging for everyone else.
    }
  }
  --dispatchDepth_;
}

void LogHub::DeliverQueued() {
  std::vector<LogMessage> pending;
  {
    // Swapping under the lock empties the queue at once and leaves mutex_ free while listeners
    // run. Messages queued meanwhile wait for the next call.
    std::lock_guard<std::mutex> lock(mutex_);
    pending.swap(queued_);
  }
  for (auto& m : pending) NotifyMainThread(m);
}

int LogHub::AddMainThreadListener(LogListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextId_++;
  listeners_.push_back(std::make_shared<Listener>(Listener{id, false, std::move(listener)}));
  return id;
}

int LogHub::AddThreadedListener(LogListener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextId_++;
  listeners_.push_back(std::make_shared<Listener>(Listener{id, true, std::move(listener)}));
  return id;
}

void LogHub::RemoveListener(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unknown id removes nothing. Ids count up from 1 and aren't handed out again after removal.
  std::erase_if(listeners_, [id](const auto& l) { return l->id == id; });
}

void LogHub::SetMainThread(std::thread::id id) {
  std::lock_guard<std::mutex> lock(mutex_);
  mainThread_ = id;
}

bool LogHub::IsMainThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A default id means no main thread has been set; every thread then counts as main and its
  // messages are delivered at once rather than queued.
  return mainThread_ == std::thread::id{} || mainThread_ == std::this_thread::get_id();
}

void LogHub::SetConsoleEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  console_ = enabled;
}

bool LogHub::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  // The old file is closed before the new one is tried, so a failed open leaves file logging off.
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "a");
  return file_ != nullptr;
}

}  // namespace engine
