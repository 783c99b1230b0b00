/*
 * Records crash-reporting settings in one process-wide state and logs each change. The setters
 * work before or after Init, since none of them checks the initialized flag.
 */
#include "engine/crash/CrashReportAgent.h"

#include "engine/log/Debug.h"

namespace engine {

namespace {

struct AgentState {
  bool debugMode = false;
  std::string appId;
  bool initialized = false;
  bool exceptionHandler = false;
};

AgentState& State() {
  // Built on first use, so calls from other static initializers find it ready.
  static AgentState state;
  return state;
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void CrashReportAgent::SetDebugMode(bool on) {
  State().debugMode = on;
  Debug::Log(std::string("CrashReportAgent: debug mode ") + OnOff(on));
}

bool CrashReportAgent::Init(const std::string& appId) {
  // Returns before touching the state, so an empty identifier after a successful Init leaves the
  // earlier identifier and flag in place.
  if (appId.empty()) {
    Debug::LogError("CrashReportAgent: no application identifier given; not initialised");
    return false;
  }
  State().appId = appId;
  State().initialized = true;
  Debug::Log("CrashReportAgent: initialised with application identifier " + appId);
  return true;
}

void CrashReportAgent::EnableExceptionHandler(bool on) {
  State().exceptionHandler = on;
  Debug::Log(std::string("CrashReportAgent: exception handler ") + OnOff(on));
}

bool CrashReportAgent::debugMode() { return State().debugMode; }
const std::string& CrashReportAgent::appId() { return State().appId; }
bool CrashReportAgent::initialized() { return State().initialized; }
bool CrashReportAgent::exceptionHandlerEnabled() { return State().exceptionHandler; }

// Assigns in place, so a reference obtained from appId() stays valid but then reads as empty. Logs
// nothing.
void CrashReportAgent::Reset() { State() = AgentState{}; }

}  // namespace engine
