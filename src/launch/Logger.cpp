/*
 * Writes log texts to the engine log and keeps a bounded in-memory list of error texts. The
 * header's templates do the formatting, so the functions here receive finished text. The list is
 * shared by all calling threads and is touched only while g_errorMutex is held.
 */
#include "src/launch/Logger.h"

#include <chrono>
#include <ctime>

#include "engine/log/Debug.h"

std::string Logger::clientVerstion;
std::string Logger::loginUid;
std::string Logger::localIP;
std::string Logger::platName;
std::string Logger::sceneName = "Launch";
std::string Logger::DEBUG_BUILD_VER = "VUN_ALPHA_1";
std::string Logger::platChannel = "outnet";

namespace {
std::mutex g_errorMutex;
std::vector<std::string> g_errorList;
}  // namespace

void Logger::WriteLog(const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm);
  engine::Debug::Log(std::string(buf) + " -- " + text);
}

void Logger::LogObject(std::string_view o) { engine::Debug::Log(o); }

void Logger::WriteError(const std::string& text) {
  // Logged before the lock is taken, so the engine call never runs with the mutex held.
  engine::Debug::LogError(text);
  // Placeholder until the report batching lands: keep the entry.
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_errorList.push_back(text);
  // The 1001st entry drops the oldest, so the list ends each call with at most kMaxWaitingErrors
  // entries, newest last.
  if (g_errorList.size() > kMaxWaitingErrors) g_errorList.erase(g_errorList.begin());
}

void Logger::HandToMainThread(bool error, const std::string& text) {
  if (error) WriteError(text);
}

void Logger::LogStackTrace(std::string_view str) { WriteError(std::string(str) + "\r\n"); }

void Logger::CheckReportError() {}

std::string Logger::useMemory() { return "0 mb"; }

std::vector<std::string> Logger::PendingErrors() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_errorList;
}

void Logger::ResetForTests() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_errorList.clear();
}
