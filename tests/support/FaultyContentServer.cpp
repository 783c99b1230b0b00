/*
 * Serves files from memory over HTTP and spoils chosen responses on request. Tests fill files_ and
 * plan faults by path; Handle looks both up for each GET, records the request, and then answers
 * normally or in the way the fault asks. The maps and the request list are shared between the
 * test's thread and the request handlers under mutex_, while the flags that waiting responses
 * watch are atomics, read without the lock. Faults that shape the body over time use content
 * providers, which the library calls after Handle has returned.
 */
#include "tests/support/FaultyContentServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace tolva::test {

FaultyContentServer::FaultyContentServer() {
  // One handler takes every GET path, so unknown paths are counted too before they get their 404.
  http_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
}

FaultyContentServer::~FaultyContentServer() {
  // Set before Stop, so that responses still waiting or streaming notice it and end early instead
  // of running to their time limits.
  stopping_ = true;
  http_.Stop();
}

void FaultyContentServer::Put(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[path] = std::move(body);
}

void FaultyContentServer::Put(const std::string& path, const std::vector<uint8_t>& body) {
  Put(path, std::string(body.begin(), body.end()));
}

void FaultyContentServer::PutFolder(const std::string& prefix, const std::string& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With prefix "v1/", the file "a/b.txt" below the folder is stored as "v1/a/b.txt".
    // generic_string gives forward slashes, as URLs have them.
    Put(prefix + fs::relative(it->path(), folder).generic_string(), std::move(body));
  }
}

void FaultyContentServer::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.erase(path);
}

void FaultyContentServer::FailNext(const std::string& path, Fault fault, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A path holds one plan at a time: a new one replaces what was left of the last, it doesn't
  // queue behind it.
  faults_[path] = Planned{fault, times};
}

void FaultyContentServer::ClearFaults(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(path);
}

void FaultyContentServer::RedirectNext(const std::string& path, const std::string& target, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[path] = Planned{Fault::Redirect, times, target};
}

void FaultyContentServer::Release() { released_ = true; }

bool FaultyContentServer::Start() { return http_.Start(); }

std::string FaultyContentServer::BaseUrl() const { return http_.Url("/"); }

int FaultyContentServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up with find because operator[] would add an entry for a path that was never requested,
  // and can't be used on a const map.
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

uint64_t FaultyContentServer::BytesSent(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sent_.find(path);
  return it == sent_.end() ? 0 : it->second;
}

std::vector<std::string> FaultyContentServer::RangesAsked(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = ranges_.find(path);
  return it == ranges_.end() ? std::vector<std::string>() : it->second;
}

void FaultyContentServer::AddSent(const std::string& path, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  sent_[path] += bytes;
}

std::vector<std::string> FaultyContentServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool FaultyContentServer::WaitForRelease() const {
  const auto until = std::chrono::steady_clock::now() + kMaxWait;
  // Polls the flags every 5 ms without holding mutex_, so other requests and the test's calls go
  // on meanwhile.
  while (!released_ && !stopping_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // False means that the time ran out or the server is stopping, so a caller can tell this from a
  // real release.
  return released_;
}

void FaultyContentServer::Handle(const httplib::Request& req, httplib::Response& res) {
  // Drops the leading "/", so a request for "/v1/a" finds the file put as "v1/a".
  const std::string path = req.path.empty() ? std::string() : req.path.substr(1);
  std::optional<std::string> body;
  std::optional<Planned> planned;
  {
    // Counting the request, copying the file and using up a fault happen under one lock, so
    // simultaneous requests can't take the same turn of a plan. The copies let the waits below run
    // unlocked, and a later Put or Remove doesn't change this response.
    std::lock_guard<std::mutex> lock(mutex_);
    ++hits_[path];
    requests_.push_back(path);
    // Stored for requests without the header too, so entry n belongs to the nth hit of the path.
    ranges_[path].push_back(req.get_header_value("Range"));
    auto file = files_.find(path);
    if (file != files_.end()) body = file->second;
    auto next = faults_.find(path);
    if (next != faults_.end()) {
      planned = next->second;
      // With times = 2 the first request leaves 1, the second leaves 0 and erases the plan, and
      // the third is served normally. A count of 0 or less still spoils one request.
      if (--next->second.times <= 0) faults_.erase(next);
    }
  }
  std::optional<Fault> fault = planned ? std::optional<Fault>(planned->fault) : std::nullopt;
  if (fault == Fault::Redirect) {
    res.set_redirect("/" + planned->target, 302);
    return;
  }
  if (fault == Fault::Silent) {
    WaitForRelease();  // nothing leaves before the handler returns
    // With the fault cleared, the rest treats this as a normal request and sends the body that was
    // copied before the wait.
    fault.reset();
  }
  // ServerError and Endless need no registered file, nor does Redirect, which has already
  // returned. Other faults on an unknown path end as a plain 404.
  if (!body && fault != Fault::ServerError && fault != Fault::Endless) {
    res.status = 404;
    return;
  }
  // The library answers a range from the parsed ranges; without them the body goes whole.
  if (ignoreRanges_) const_cast<httplib::Request&>(req).ranges.clear();
  if (!fault) {
    res.set_content(*body, "application/octet-stream");
    return;
  }
  // The providers below outlive this call, so they share ownership of the body and capture the
  // path by value. References to locals would dangle.
  auto shared = std::make_shared<std::string>(body ? *body : std::string());
  switch (*fault) {
    case Fault::NotFound:
      res.status = 404;
      return;
    case Fault::ServerError:
      res.status = 500;
      return;
    case Fault::WrongBytes: {
      std::string wrong = *shared;
      // XOR with a nonzero constant changes every byte and keeps the size: 0x00 becomes 0x5A, for
      // example. A size check still passes and only a check of the content notices.
      for (char& c : wrong) c = static_cast<char>(c ^ 0x5A);
      res.set_content(wrong, "application/octet-stream");
      return;
    }
    case Fault::Oversize:
      // Counted while the response is built, since set_content offers no callback for each write.
      AddSent(path, shared->size() * 2);
      res.set_content(*shared + *shared, "application/octet-stream");
      return;
    case Fault::Drop:
      // The headers announce the full size, then the provider fails on its first call, so the
      // client is left waiting for bytes that were promised.
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    case Fault::Truncate:
    case Fault::Stall:
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [this, path, shared, stall = *fault == Fault::Stall](size_t offset, size_t,
                                                                                    httplib::DataSink& sink) {
                                 // For a 10-byte body the first call sends 5 bytes and the next
                                 // arrives with offset 5, where the response is broken off, after
                                 // a wait if it is a Stall. A one-byte body has no half to send
                                 // and goes straight to that end.
                                 if (offset == 0 && shared->size() > 1) {
                                   sink.write(shared->data(), shared->size() / 2);
                                   AddSent(path, shared->size() / 2);
                                   return true;
                                 }
                                 if (stall) WaitForRelease();
                                 return false;
                               });
      return;
    case Fault::Hold:
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [this, path, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Only the first call waits; one that starts further into the
                                 // body goes on at once.
                                 if (offset == 0 && !WaitForRelease()) return false;
                                 sink.write(shared->data() + offset, shared->size() - offset);
                                 AddSent(path, shared->size() - offset);
                                 return true;
                               });
      return;
    case Fault::Endless: {
      // The limit is fixed when the request is handled and copied into the provider, so each
      // response has its own.
      const auto until = std::chrono::steady_clock::now() + kMaxEndless;
      res.set_chunked_content_provider(
          "application/octet-stream", [this, path, shared, until](size_t offset, httplib::DataSink& sink) {
            if (stopping_ || std::chrono::steady_clock::now() > until) return false;
            std::string chunk;
            if (offset < shared->size()) chunk = shared->substr(offset);
            // Pads each chunk to at least 64 KiB. A 100-byte body goes out followed by 65,436
            // filler bytes; the next call has offset 65,536, past the body, and sends filler
            // alone.
            chunk.resize(std::max<size_t>(chunk.size(), 64 * 1024), '#');
            if (!sink.write(chunk.data(), chunk.size())) return false;  // the client went away
            AddSent(path, chunk.size());
            return true;
          });
      return;
    }
    case Fault::Trickle:
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [this, path, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (stopping_ || offset >= shared->size()) return false;
                                 // The first byte leaves without a pause, so a 10-byte body at 50
                                 // ms has nine pauses and takes about 450 ms.
                                 if (offset > 0)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs_.load()));
                                 // Writing a single byte makes the library call again with offset
                                 // one higher, which is how the loop over the body comes about.
                                 if (!sink.write(shared->data() + offset, 1)) return false;
                                 AddSent(path, 1);
                                 return true;
                               });
      return;
    case Fault::Silent:
    case Fault::Redirect:
      return;  // handled above
  }
}

}  // namespace tolva::test
