#pragma once
// The platform's crash-reporting agent, as far as the client configures it:
// debug mode, initialisation with the application identifier issued by the
// crash-report service, and the exception handler. The desktop stand-in only
// records and logs what it is told; the identifier is configuration, not a
// secret, so it is logged.
#include <string>

namespace engine {

class CrashReportAgent {
 public:
  static void SetDebugMode(bool on);
  // False (logged) for an empty identifier; the agent stays uninitialised.
  static bool Init(const std::string& appId);
  static void EnableExceptionHandler(bool on);

  static bool debugMode();
  static const std::string& appId();
  static bool initialized();
  static bool exceptionHandlerEnabled();

  // Back to the state before any call (tests).
  static void Reset();
};

}  // namespace engine
