#pragma once
// The shell's static logging facade. Errors go to the engine's error log and
// become error-report entries that LoggerHelper batches to REPORT_ERROR_URL.
// Every operation is safe from any thread.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Format.h"

class Logger {
 public:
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
  // Logs `str` followed by the current trace. C++ has no managed call stack to
  // walk; the trace is the current Lua traceback when a script is running,
  // else empty.
  static void LogStackTrace(std::string_view str);
  // Writes `o` to the engine log unchanged.
  static void LogObject(std::string_view o);

  // The report check, run once a second by LoggerHelper.
  static void CheckReportError();
  // Engine heap in use, whole MiB, followed by " mb".
  static std::string useMemory();

  // Report context.
  static std::string clientVerstion;
  static std::string loginUid;
  static std::string localIP;
  static std::string platName;
  static std::string sceneName;
  static std::string DEBUG_BUILD_VER;
  static std::string platChannel;

  // Waiting report entries (copy; for diagnostics and tests).
  static std::vector<std::string> PendingErrors();
  // Forgets waiting entries and batching state; for a fresh process state in tests.
  static void ResetForTests();

  // With no report address the waiting list keeps only the newest entries.
  static constexpr size_t kMaxWaitingErrors = 1000;

 private:
  template <typename... Args>
  static std::string Text(std::string_view s, const Args&... p) {
    if constexpr (sizeof...(Args) == 0) return std::string(s);
    else return engine::Format(s, p...);
  }
  static void WriteLog(const std::string& text);
  static void WriteError(const std::string& text);
  static void HandToMainThread(bool error, const std::string& text);
};
