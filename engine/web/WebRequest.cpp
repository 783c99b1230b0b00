/*
 * Holds one request's settings and its result, shared between the owner's thread and the worker's.
 * Settings may change until Send marks the request as sent and hands it to a worker. The request
 * then ends once, through Complete or Abort, whichever comes first; both store the result with
 * CompleteLocked and then tell the queue. The result getters take no lock: they read result_ after
 * isDone() has turned true, and from then on nothing writes it.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <cctype>

#include "engine/core/StringUtil.h"
#include "engine/log/Debug.h"
#include "engine/web/WebQueue.h"
#include "engine/web/WebWorker.h"

namespace engine {

namespace {

// A header line is "Name: value\r\n"; anything that could end the line early or
// forge another header is refused.
bool ValidHeader(const std::string& name, const std::string& value) {
  // NUL counts too, because WebWorker gives each header line to curl as a C string, which would
  // end there.
  auto breaksLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  if (name.empty() || name.find(':') != std::string::npos) return false;
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }))
    return false;
  return std::none_of(value.begin(), value.end(), breaksLine);
}

}  // namespace

WebRequest::WebRequest(Private, std::string url, std::string method, std::string body)
    : url_(std::move(url)), method_(std::move(method)), body_(std::move(body)) {}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(Private{}, std::move(url), "GET", std::string());
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
  auto request = std::make_shared<WebRequest>(Private{}, std::move(url), "POST", std::move(body));
  // Goes through the same check as other headers, so an invalid type is logged and left out.
  request->SetRequestHeader("Content-Type", std::move(contentType));
  return request;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sent_) {
    Debug::LogError(Format("Request header {0} set after the request to {1} was sent; ignored",
                           name, url_));
    return;
  }
  if (!ValidHeader(name, value)) {
    Debug::LogError(Format("Invalid request header \"{0}\" for {1}; ignored", name, url_));
    return;
  }
  // Names compare without case: "x-key" set after "X-Key" takes over its place in the list, with
  // the new spelling.
  const std::string key = ToLowerAscii(name);
  for (auto& [existing, existingValue] : requestHeaders_) {
    if (ToLowerAscii(existing) == key) {
      existing = std::move(name);
      existingValue = std::move(value);
      return;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetTimeout(int seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A negative limit becomes 0, which means none.
  if (!sent_) timeoutSeconds_ = std::max(0, seconds);
}

void WebRequest::SetOutputFile(std::string path, bool resume) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (sent_) return;
  outputPath_ = std::move(path);
  resume_ = resume;
}

void WebRequest::SetMaxBytes(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sent_) maxBytes_ = bytes;
}

uint64_t WebRequest::resumedFrom() const { return isDone() ? result_.resumedFrom : 0; }

int WebRequest::fileError() const { return isDone() ? result_.fileError : 0; }

void WebRequest::SetComputeMd5(bool compute) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!sent_) computeMd5_ = compute;
}

std::string WebRequest::bodyMd5() const { return isDone() ? result_.md5 : std::string(); }

bool WebRequest::passedMaxBytes() const { return isDone() && result_.passedMaxBytes; }

void WebRequest::NotifyQueue() {
  // The queue may be gone already; the locked pointer keeps it alive during the call.
  if (std::shared_ptr<WebQueue> queue = queue_.lock()) queue->OnFinished(*this);
}

void WebRequest::Send() { Send(WebWorker::Current()); }

void WebRequest::Send(WebWorker& worker) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A request aborted before it was sent never reaches a worker.
    if (sent_ || isDone()) return;
    sent_ = true;
    worker_ = &worker;
  }
  // Outside the lock: Enqueue may complete the request at once.
  worker.Enqueue(shared_from_this());
}

void WebRequest::Abort() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isDone()) return;
    // The worker is still alive here: before its destructor returns it
    // completes each of its requests, which takes this lock.
    WebWorker* worker = worker_;
    Result aborted;
    aborted.error = "aborted";
    // This clears worker_, hence the copy taken above.
    CompleteLocked(std::move(aborted));
    if (worker != nullptr) worker->Wake();
  }
  NotifyQueue();
}

bool WebRequest::Complete(Result result) {
  bool completed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    completed = CompleteLocked(std::move(result));
  }
  // Outside the lock: the queue may start the next request from here.
  if (completed) NotifyQueue();
  return completed;
}

// The caller holds mutex_. done_ is stored last, with release order, so a thread that sees it true
// through the acquire load in isDone() also sees the whole result.
bool WebRequest::CompleteLocked(Result result) {
  if (isDone()) return false;
  result_ = std::move(result);
  worker_ = nullptr;
  done_.store(true, std::memory_order_release);
  return true;
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.0f;
  const uint64_t total = total_.load(std::memory_order_relaxed);
  if (total == 0) return 0.0f;
  const double part = static_cast<double>(downloaded_.load(std::memory_order_relaxed)) /
                      static_cast<double>(total);
  // The two counters are stored one after the other without a lock, so a reader may mix two
  // updates; the clamp keeps the ratio from 0 to 1.
  return static_cast<float>(std::clamp(part, 0.0, 1.0));
}

long WebRequest::responseCode() const { return isDone() ? result_.code : 0; }

std::string WebRequest::error() const { return isDone() ? result_.error : std::string(); }

const std::vector<uint8_t>& WebRequest::data() const {
  // A reference is returned, so the answer before the end needs an empty vector that outlives the
  // call.
  static const std::vector<uint8_t> none;
  return isDone() ? result_.data : none;
}

std::string WebRequest::text() const {
  const auto& bytes = data();
  return std::string(bytes.begin(), bytes.end());
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  if (!isDone()) return {};
  const std::string key = ToLowerAscii(name);
  std::string joined;
  for (const auto& [n, v] : result_.headers) {
    // Stored names are lower-case already. Two lines with the values "a" and "b" give "a, b".
    if (n != key) continue;
    if (!joined.empty()) joined += ", ";
    joined += v;
  }
  return joined;
}

}  // namespace engine
