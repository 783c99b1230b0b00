#include "src/core/Logger.h"

#include <malloc.h>
#include <unistd.h>

#include <ctime>
#include <deque>
#include <fstream>
#include <memory>

#include "engine/log/Debug.h"
#include "engine/web/WebRequest.h"
#include "src/core/Setting.h"

Logger::ContextText Logger::clientVerstion;
Logger::ContextText Logger::loginUid;
Logger::ContextText Logger::localIP;
Logger::ContextText Logger::platName;
Logger::ContextText Logger::sceneName{"Launch"};
Logger::ContextText Logger::DEBUG_BUILD_VER{"VUN_ALPHA_1"};
Logger::ContextText Logger::platChannel{"outnet"};

namespace {

constexpr const char* kEntryPattern =
    "clientversion:{0} uid: {1} device:{2} ip:{3} platname:{4} platChannel:{5} scenename:{6} "
    "debug_build_ver:{7} \n {8} ";
constexpr const char* kReportContentType = "text/plain; charset=utf-8";

struct DeviceInfo {
  std::string model;
  std::string uniqueIdentifier;
};

std::string FirstLineOf(const char* path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

DeviceInfo HostDevice() {
  DeviceInfo d;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0) d.model = name;
  if (d.model.empty()) d.model = "unknown";
  d.uniqueIdentifier = FirstLineOf("/etc/machine-id");
  if (d.uniqueIdentifier.empty()) d.uniqueIdentifier = FirstLineOf("/var/lib/dbus/machine-id");
  if (d.uniqueIdentifier.empty()) d.uniqueIdentifier = "unknown";
  return d;
}

// Everything the report batching shares between the threads that log and the
// main thread, behind one lock.
struct ReportState {
  std::mutex mutex;
  std::deque<std::string> m_errorList;
  bool m_canTakeError = true;
  bool m_isInit = false;  // an upload was started at least once
  int counter = 0;
  std::string sb;
  std::shared_ptr<engine::WebRequest> m_webClient;  // the upload in flight
  bool overflowWarned = false;
  bool deviceOverridden = false;
  DeviceInfo device;
  std::function<std::string()> traceSource;
};

// Created on first use and never torn down, so a thread that logs late in the
// process's exit still finds it.
ReportState& State() {
  static ReportState* state = new ReportState;
  return *state;
}

thread_local int t_writingError = 0;

std::string DeviceText() {
  static const DeviceInfo host = HostDevice();
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const DeviceInfo& d = s.deviceOverridden ? s.device : host;
  return d.model + "/" + d.uniqueIdentifier;
}

void TrimLocked(ReportState& s) {
  while (s.m_errorList.size() > Logger::kMaxWaitingErrors) s.m_errorList.pop_front();
}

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

bool Logger::IsWritingError() { return t_writingError > 0; }

void Logger::WriteError(const std::string& text) {
  {
    struct Writing {
      Writing() { ++t_writingError; }
      ~Writing() { --t_writingError; }
    } writing;
    engine::Debug::LogError(text);
  }

  // The text is an argument here, so braces in it are not placeholders.
  std::string entry = engine::Format(kEntryPattern, clientVerstion.get(), loginUid.get(), DeviceText(),
                                     localIP.get(), platName.get(), platChannel.get(), sceneName.get(),
                                     DEBUG_BUILD_VER.get(), text);
  const bool addressSet = !Setting::REPORT_ERROR_URL().empty();
  bool firstOverflow = false;
  {
    ReportState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.m_errorList.push_back(std::move(entry));
    if (!addressSet && s.m_errorList.size() > kMaxWaitingErrors) {
      TrimLocked(s);
      firstOverflow = !s.overflowWarned;
      s.overflowWarned = true;
    }
  }
  // A warning: the capture ignores warnings, so this can't come back here.
  if (firstOverflow)
    engine::Debug::LogWarning(engine::Format(
        "No error report address is set: keeping only the newest {0} waiting error reports", kMaxWaitingErrors));
}

namespace {
// Guarded by its own lock so a hand-over never races the helper's end.
struct HandOverSlot {
  std::mutex mutex;
  Logger::HandOver handOver;
};
HandOverSlot& HandOverState() {
  static HandOverSlot slot;
  return slot;
}
}  // namespace

void Logger::SetMainThreadHandOver(HandOver handOver) {
  HandOverSlot& slot = HandOverState();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.handOver = std::move(handOver);
}

void Logger::HandToMainThread(bool error, std::string text) {
  {
    HandOverSlot& slot = HandOverState();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.handOver) {
      slot.handOver(error, std::move(text));
      return;
    }
  }
  // Without a live helper nobody would drain the hand-over queue; errors are
  // written directly then (LogError is safe from any thread), plain messages
  // are dropped just as the helper drops them.
  if (error) WriteError(text);
}

void Logger::LogStackTrace(std::string_view str) {
  std::function<std::string()> source;
  {
    ReportState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    source = s.traceSource;
  }
  std::string text = std::string(str) + "\r\n";
  if (source) text += source();
  WriteError(text);
}

void Logger::SetStackTraceSource(std::function<std::string()> source) {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.traceSource = std::move(source);
}

void Logger::SetDeviceInfo(std::string model, std::string uniqueIdentifier) {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.device = DeviceInfo{std::move(model), std::move(uniqueIdentifier)};
  s.deviceOverridden = true;
}

void Logger::CheckReportError() {
  const std::string url = Setting::REPORT_ERROR_URL();
  std::string body;
  {
    ReportState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Entries that waited while an address was set are bounded again once it is gone.
    if (url.empty()) TrimLocked(s);
    s.counter += 1;
    if (s.counter % 5 == 0 && s.m_canTakeError) {
      // Without an address the entries stay waiting: taking them would lose
      // them, and with no upload nothing would ever re-open batching.
      if (!s.m_errorList.empty() && !url.empty()) {
        s.m_canTakeError = false;
        s.counter = 0;
        s.sb.clear();
        for (const std::string& entry : s.m_errorList) s.sb += entry + " | \n";
        s.m_errorList.clear();
        s.overflowWarned = false;
        body = s.sb;
      }
      if (s.counter > 1000) s.counter = 0;
    }
  }
  if (body.empty()) return;

  // Outside the lock: starting the request may log, and logging takes the lock.
  auto request = engine::WebRequest::Post(url, std::move(body), kReportContentType);
  request->SetTimeout(kUploadTimeoutSeconds);
  request->Send();
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.m_webClient = std::move(request);
  s.m_isInit = true;
}

void Logger::PollReportUpload() {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Success or failure alike re-open batching; the batch is not retried.
  if (s.m_webClient && s.m_webClient->isDone()) {
    s.m_webClient.reset();
    s.m_canTakeError = true;
  }
}

std::string Logger::useMemory() {
  struct mallinfo2 info = mallinfo2();
  size_t used = info.uordblks + info.hblkhd;
  return std::to_string(used / (1024 * 1024)) + " mb";
}

std::vector<std::string> Logger::PendingErrors() {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return {s.m_errorList.begin(), s.m_errorList.end()};
}

bool Logger::isUploading() {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.m_canTakeError;
}

void Logger::ResetForTests() {
  ReportState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.m_errorList.clear();
  s.m_canTakeError = true;
  s.m_isInit = false;
  s.counter = 0;
  s.sb.clear();
  s.m_webClient.reset();
  s.overflowWarned = false;
  s.deviceOverridden = false;
  s.device = DeviceInfo{};
  s.traceSource = nullptr;
  clientVerstion = "";
  loginUid = "";
  localIP = "";
  platName = "";
  sceneName = "Launch";
  DEBUG_BUILD_VER = "VUN_ALPHA_1";
  platChannel = "outnet";
}

// Script description: scripts log finished texts; the context fields are
// static properties.
#include "engine/reflect/ClassBuilder.h"

#define TOLVA_LOGGER_CONTEXT(name) \
  StaticProperty(#name, [] { return Logger::name.get(); }, [](std::string v) { Logger::name = std::move(v); })

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Logger>("", "Logger")
      .Static()
      .StaticMethod("Log", [](std::string s) { Logger::Log(s); }, {"s"})
      .StaticMethod("LogToMainThread", [](std::string s) { Logger::LogToMainThread(s); }, {"s"})
      .StaticMethod("LogErrorToMainThread", [](std::string s) { Logger::LogErrorToMainThread(s); }, {"s"})
      .StaticMethod("LogError", [](std::string s) { Logger::LogError(s); }, {"s"})
      .StaticMethod("Assert", [](bool condition, std::string s) { Logger::Assert(condition, s); }, {"condition", "s"})
      .StaticMethod("LogStackTrace", [](std::string s) { Logger::LogStackTrace(s); }, {"str"})
      .StaticMethod("LogObject", [](std::string s) { Logger::LogObject(s); }, {"o"})
      .StaticMethod("CheckReportError", &Logger::CheckReportError)
      .StaticMethod("useMemory", &Logger::useMemory)
      .StaticMethod("SetDeviceInfo", &Logger::SetDeviceInfo, {"model", "uniqueIdentifier"})
      .TOLVA_LOGGER_CONTEXT(clientVerstion)
      .TOLVA_LOGGER_CONTEXT(loginUid)
      .TOLVA_LOGGER_CONTEXT(localIP)
      .TOLVA_LOGGER_CONTEXT(platName)
      .TOLVA_LOGGER_CONTEXT(sceneName)
      .TOLVA_LOGGER_CONTEXT(DEBUG_BUILD_VER)
      .TOLVA_LOGGER_CONTEXT(platChannel);
}

#undef TOLVA_LOGGER_CONTEXT
