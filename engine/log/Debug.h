#pragma once
// The engine log facade (`engine.Debug` for scripts). All calls are safe from
// any thread; see LogHub for where messages go.
#include <string_view>

#include "engine/core/Format.h"
#include "engine/log/LogHub.h"

namespace engine {

class Debug {
 public:
  static void Log(std::string_view text) { LogHub::Get().Write(LogType::Log, text); }
  static void LogWarning(std::string_view text) { LogHub::Get().Write(LogType::Warning, text); }
  static void LogError(std::string_view text) { LogHub::Get().Write(LogType::Error, text); }
  static void LogAssertion(std::string_view text) { LogHub::Get().Write(LogType::Assert, text); }
  // `stackTrace`: the Lua traceback when the error comes from a script.
  static void LogException(std::string_view text, std::string_view stackTrace = {}) {
    LogHub::Get().Write(LogType::Exception, text, stackTrace);
  }
  static void Assert(bool condition, std::string_view text) {
    if (!condition) LogAssertion(text);
  }

  template <typename... Args>
  static void LogFormat(std::string_view pattern, const Args&... args) {
    Log(Format(pattern, args...));
  }
  template <typename... Args>
  static void LogErrorFormat(std::string_view pattern, const Args&... args) {
    LogError(Format(pattern, args...));
  }
};

}  // namespace engine
