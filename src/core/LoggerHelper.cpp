#include "src/core/LoggerHelper.h"

#include "engine/app/Application.h"
#include "engine/log/Debug.h"
#include "src/core/Logger.h"

namespace {

// Unscaled time of the running world; frames drive it, also under a fixed test step.
double UnscaledNow() {
  engine::World* world = engine::World::Current();
  return world ? world->time().unscaledTime : 0.0;
}

bool IsCaptured(engine::LogType type) {
  return type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
}

}  // namespace

void LoggerHelper::Init() {
  if (engine::Application::isEditor()) return;
  if (mInstance.raw() != this) {
    // A second capture would report every error twice.
    engine::Debug::LogWarning("LoggerHelper: another instance is live; this one stays idle");
    return;
  }
  captureId_ = engine::LogHub::Get().AddThreadedListener([](const engine::LogMessage& m) {
    if (!IsCaptured(m.type) || Logger::IsWritingError()) return;
    Logger::LogError(m.condition + " \n" + m.stackTrace);
  });
  nextCheck_ = UnscaledNow() + 1.0;
  serving_ = true;
  Logger::SetMainThreadHandOver([this](bool error, std::string text) {
    LogToMainThread(error ? LOG_TYPE::LOG_ERR : LOG_TYPE::LOG, std::move(text));
  });
}

void LoggerHelper::LogToMainThread(LOG_TYPE type, std::string msg) {
  std::lock_guard<std::mutex> lock(logListMutex_);
  logList.push_back(log_info{type, std::move(msg)});
}

void LoggerHelper::Dispose() {
  {
    std::lock_guard<std::mutex> lock(logListMutex_);
    logList.clear();
  }
  tmpLogList.clear();
  MonoSingleton<LoggerHelper>::Dispose();
}

void LoggerHelper::DrainHandOver() {
  {
    std::lock_guard<std::mutex> lock(logListMutex_);
    if (!logList.empty()) {
      tmpLogList.clear();
      tmpLogList.swap(logList);
    }
  }
  // Outside the lock: logging must not hold up the threads that hand in.
  for (const log_info& info : tmpLogList)
    if (info.type == LOG_TYPE::LOG_ERR) Logger::LogError(info.msg);
  tmpLogList.clear();
}

void LoggerHelper::Update() {
  DrainHandOver();
  if (!serving_) return;
  Logger::PollReportUpload();
  const double now = UnscaledNow();
  // The tolerance absorbs the rounding of summed frame steps (ten 0.1 s steps).
  if (now + 1e-6 >= nextCheck_) {
    nextCheck_ += 1.0;
    // After a long stall, resume the one-second rhythm instead of catching up.
    if (nextCheck_ <= now) nextCheck_ = now + 1.0;
    Logger::CheckReportError();
  }
}

void LoggerHelper::StopServing() {
  if (!serving_) return;
  serving_ = false;
  engine::LogHub::Get().RemoveListener(captureId_);
  Logger::SetMainThreadHandOver(nullptr);
}

void LoggerHelper::OnDestroy() {
  StopServing();
  // Errors handed in before the end still become reports.
  DrainHandOver();
}

// Script description.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<LoggerHelper::LOG_TYPE>("LoggerHelper", "LOG_TYPE")
      .Member("LOG", LoggerHelper::LOG_TYPE::LOG)
      .Member("LOG_ERR", LoggerHelper::LOG_TYPE::LOG_ERR);
  ClassBuilder<LoggerHelper>("", "LoggerHelper")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return LoggerHelper::Instance(); })
      .Method("LogToMainThread", &LoggerHelper::LogToMainThread, {"type", "msg"})
      .Method("Dispose", &LoggerHelper::Dispose);
}
