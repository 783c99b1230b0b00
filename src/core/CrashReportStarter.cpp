/*
 * Configures the crash agent when the component starts, or logs a warning and leaves it untouched
 * without an identifier.
 */
#include "src/core/CrashReportStarter.h"

#include "engine/crash/CrashReportAgent.h"
#include "engine/log/Debug.h"

void CrashReportStarter::Start() {
  if (appId.empty()) {
    engine::Debug::LogWarning("CrashReportStarter: no application identifier set; crash reporting stays off");
    return;
  }
  engine::CrashReportAgent::SetDebugMode(false);
  engine::CrashReportAgent::Init(appId);
  engine::CrashReportAgent::EnableExceptionHandler(true);
}
