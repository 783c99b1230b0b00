#pragma once
// The shell's static logging facade. Errors go to the engine's error log and
// become error-report entries that are batched to Setting's REPORT_ERROR_URL
// (LoggerHelper drives the batching from the main thread).
//
// Threads: Log, LogError, Assert, LogStackTrace, LogToMainThread and
// LogErrorToMainThread are safe from any thread; the waiting report entries and
// the batching state share one lock, and the report context fields lock
// themselves. CheckReportError and PollReportUpload run on the main thread.
//
// Report batching: every fifth check (one check a second) the waiting entries
// go out as one HTTP POST, each followed by " | \n"; at most one upload is in
// flight, and entries that arrive meanwhile wait for the next batch. A failed
// upload is not retried. While no report address is set nothing is taken from
// the list: entries keep waiting (only the newest kMaxWaitingErrors are kept)
// and go out with the first batch after an address appears.
//
// Stack traces: C++ has no managed call stack to walk. The trace that
// LogStackTrace appends is the current Lua traceback, given by the source the
// Lua layer installs with SetStackTraceSource (empty without one), and an
// engine error captured by LoggerHelper carries the Lua traceback of a script
// error in LogMessage::stackTrace, else an empty text.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Format.h"

class Logger {
 public:
  // A report context text that scripts set on the main thread while worker
  // threads read it for their reports, so it locks itself.
  class ContextText {
   public:
    explicit ContextText(std::string initial = {}) : value_(std::move(initial)) {}
    ContextText(const ContextText&) = delete;
    ContextText& operator=(std::string value) {
      std::lock_guard<std::mutex> lock(mutex_);
      value_ = std::move(value);
      return *this;
    }
    std::string get() const {
      std::lock_guard<std::mutex> lock(mutex_);
      return value_;
    }
    operator std::string() const { return get(); }

   private:
    mutable std::mutex mutex_;
    std::string value_;
  };

  // Texts are formatted only when arguments are given, so a "{0}" in a text
  // logged without arguments stays as it is.
  template <typename... Args>
  static void Log(std::string_view s, const Args&... p) {
    WriteLog(Text(s, p...));
  }
  template <typename... Args>
  static void LogToMainThread(std::string_view s, const Args&... p) {
    HandToMainThread(false, Text(s, p...));
  }
  template <typename... Args>
  static void LogErrorToMainThread(std::string_view s, const Args&... p) {
    HandToMainThread(true, Text(s, p...));
  }
  template <typename... Args>
  static void LogError(std::string_view s, const Args&... p) {
    WriteError(Text(s, p...));
  }
  template <typename... Args>
  static void Assert(bool condition, std::string_view s, const Args&... p) {
    if (condition) return;
    LogError(std::string("Assert failed! Message:\n") + std::string(s), p...);
  }
  // Logs, as an error, `str`, "\r\n" and the current Lua traceback (see above).
  static void LogStackTrace(std::string_view str);
  // Writes `o` to the engine log unchanged.
  static void LogObject(std::string_view o);

  // The report check, run once a second by LoggerHelper (main thread).
  static void CheckReportError();
  // Re-opens batching once the upload in flight has ended, with or without
  // success; LoggerHelper calls it every frame (main thread).
  static void PollReportUpload();
  // The process's heap in use, whole MiB, followed by " mb".
  static std::string useMemory();

  // Report context.
  static ContextText clientVerstion;
  static ContextText loginUid;
  static ContextText localIP;
  static ContextText platName;
  static ContextText sceneName;
  static ContextText DEBUG_BUILD_VER;
  static ContextText platChannel;

  // The device named in reports; by default the host name and the machine id.
  static void SetDeviceInfo(std::string model, std::string uniqueIdentifier);
  // The Lua layer installs the source of the current Lua traceback here. It is
  // called on the thread that calls LogStackTrace and must return an empty
  // text where no script runs.
  static void SetStackTraceSource(std::function<std::string()> source);
  // LoggerHelper installs the main-thread hand-over here while it serves and
  // clears it when it stops; the hand-over is called from any thread.
  using HandOver = std::function<void(bool error, std::string text)>;
  static void SetMainThreadHandOver(HandOver handOver);

  // True while this thread writes a Logger error to the engine log, so the log
  // capture can tell that echo from a new engine error.
  static bool IsWritingError();

  // Waiting report entries (copy; for diagnostics and tests).
  static std::vector<std::string> PendingErrors();
  // True while a report upload is in flight.
  static bool isUploading();
  // Back to the process's start: no waiting entries, batching open, context
  // texts at their initial values, no device override or trace source (tests).
  static void ResetForTests();

  // With no report address the waiting list keeps only the newest entries.
  static constexpr size_t kMaxWaitingErrors = 1000;
  // An upload that hangs must not close batching for good.
  static constexpr int kUploadTimeoutSeconds = 30;

 private:
  template <typename... Args>
  static std::string Text(std::string_view s, const Args&... p) {
    if constexpr (sizeof...(Args) == 0) return std::string(s);
    else return engine::Format(s, p...);
  }
  static void WriteLog(const std::string& text);
  static void WriteError(const std::string& text);
  static void HandToMainThread(bool error, std::string text);
};
