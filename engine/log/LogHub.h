#pragma once
// The engine log: one process-wide hub that every engine and shell message
// passes through.
//
// Listeners:
//  - threaded listeners run on the thread that logged, at once, with the hub
//    unlocked (they must be thread-safe);
//  - main-thread listeners run on the main thread: at once when the main thread
//    logs, otherwise queued and delivered by DeliverQueued() (the frame loop
//    calls it), so a message from a worker thread is never lost.
// Outputs: the console (stderr) and, when set, a log file that gets one line
// per message: "<local time> [<Level>] <message>", with line breaks inside the
// message written as "\n" so one message stays one line.
//
// A listener may log; messages it writes are not fed back to main-thread
// listeners while that listener runs (re-entry guard), so a capture that logs
// what it captured can't loop.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

// Values match the level numbers scripts and reports use.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view LogTypeName(LogType type);

struct LogMessage {
  LogType type = LogType::Log;
  std::string condition;   // the message text
  std::string stackTrace;  // the Lua traceback for script errors, else empty
};

using LogListener = std::function<void(const LogMessage&)>;

class LogHub {
 public:
  static LogHub& Get();

  void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

  // Returns an id for RemoveListener.
  int AddMainThreadListener(LogListener listener);
  int AddThreadedListener(LogListener listener);
  void RemoveListener(int id);

  // The thread that runs frames; set by the world. Messages from other threads
  // reach main-thread listeners through DeliverQueued().
  void SetMainThread(std::thread::id id);
  bool IsMainThread() const;
  void DeliverQueued();

  void SetConsoleEnabled(bool enabled);
  // Appends to `path`; empty closes the file. Returns false if it can't be opened.
  bool SetLogFile(const std::string& path);

 private:
  LogHub() = default;
  struct Listener {
    int id;
    bool threaded;
    LogListener fn;
  };
  void Emit(const LogMessage& msg);
  void NotifyMainThread(const LogMessage& msg);
  std::vector<std::shared_ptr<Listener>> Snapshot(bool threaded);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::vector<LogMessage> queued_;
  std::thread::id mainThread_{};
  int nextId_ = 1;
  bool console_ = true;
  std::FILE* file_ = nullptr;
  std::mutex outputMutex_;
  static thread_local int dispatchDepth_;
};

}  // namespace engine
