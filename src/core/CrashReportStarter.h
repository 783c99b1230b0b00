#pragma once
// CrashReportStarter: switches on the platform's crash-reporting agent before
// its first frame: debug mode off, initialisation with `appId`, exception
// handler on, in that order. `appId` is the application identifier issued by
// the crash-report service (configuration, set on the component in the
// scene); while it is empty the agent is left alone and a warning says why.
#include <string>

#include "engine/scene/Behaviour.h"

class CrashReportStarter : public engine::Behaviour {
 public:
  std::string appId;

  void Start() override;
};
