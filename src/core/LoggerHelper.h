#pragma once
// LoggerHelper: the manager that does the logger's main-thread work.
//  - Hand-over: any thread may hand a message in with LogToMainThread; each
//    frame the queued entries move to the main thread, where LOG_ERR entries
//    become Logger errors and LOG entries are dropped.
//  - Capture: errors, assertions and exceptions written to the engine log
//    become Logger errors (message + " \n" + its Lua traceback, if any). The
//    capture ignores the engine errors that Logger itself writes, so one
//    error makes exactly one report entry. It listens on the thread that logs,
//    which is what lets it tell Logger's own writes apart on worker threads too.
//  - Report check: Logger::CheckReportError once a second of unscaled time,
//    the first one second after creation; the upload in flight is polled
//    every frame.
// Dispose empties the hand-over lists only; the capture and the check stay
// until the component is destroyed.
#include <mutex>
#include <string>
#include <vector>

#include "src/core/MonoSingleton.h"

class LoggerHelper : public MonoSingleton<LoggerHelper> {
 public:
  enum class LOG_TYPE : int { LOG = 0, LOG_ERR = 1 };
  struct log_info {
    LOG_TYPE type = LOG_TYPE::LOG;
    std::string msg;
  };

  // Safe from any thread.
  void LogToMainThread(LOG_TYPE type, std::string msg);
  void Dispose() override;

 protected:
  void Init() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void DrainHandOver();
  void StopServing();

  std::mutex logListMutex_;  // the lock on logList
  std::vector<log_info> logList;
  std::vector<log_info> tmpLogList;  // main thread only
  int captureId_ = 0;
  bool serving_ = false;  // the live instance, not a duplicate
  double nextCheck_ = 0;  // unscaled time of the next report check
};
