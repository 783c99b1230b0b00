#pragma once
// One web request: a GET or POST to an http(s) URL, or the read of a local
// file (a "file://" URL or a plain path such as "/app/StreamingAssets/a.bytes").
//
//   auto req = engine::WebRequest::Get(url);   // or Post(url, body, contentType)
//   req->SetRequestHeader("X-Key", "1");       // optional, before Send
//   req->SetTimeout(10);                       // optional, before Send
//   req->Send();                               // returns at once
//   // each frame: req->downloadProgress(); a routine can wait on req->MoveNext()
//   // once req->isDone(): error() empty means success; read data() / text()
//
// Threads: create, configure and Send on one thread (the main thread). Every
// getter may be called from any thread at any time and never blocks on the
// transfer. The result getters (error, data, text, responseCode,
// GetResponseHeader) give their empty defaults until isDone() is true and never
// change after that.
//
// Ownership: shared. The worker holds the request while it runs, so its owner
// may drop it at any time; a dropped request runs to its end (or its time-out)
// and is then freed.
//
// Failures end the request with a non-empty error(), responseCode() 0 unless
// the server answered, and empty data():
//  - transport failures (refused, time-out, bad URL, TLS): curl's error text;
//  - an HTTP status >= 400: the status line, e.g. "HTTP/1.1 404 Not Found";
//  - a local file that can't be read: "Cannot read file <path>: <reason>";
//  - Abort(), or the worker going away first: "aborted".
// Redirects are followed (http and https only). TLS peers are always verified.
//
// Large bodies: SetOutputFile streams the body to a file instead of memory,
// so memory doesn't grow with the size; with `resume` an existing partial
// file is continued by an HTTP range request when the server supports it.
// A request may belong to a WebQueue, which starts it on the worker as soon
// as a slot of the queue is free.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class WebWorker;
class WebQueue;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                          std::string contentType = "application/octet-stream");

  // Before Send only; a later call, or a name or value that would break the
  // header line (empty name, ':' in the name, CR or LF anywhere), is refused
  // with an error log. A header named like one set earlier replaces it;
  // "Content-Type" replaces the one given to Post.
  void SetRequestHeader(std::string name, std::string value);
  // Whole transfer limit in seconds; 0 (the default) means none. Before Send only.
  void SetTimeout(int seconds);
  // Before Send only. The body (of an answer below 400) is written to `path`
  // as it arrives and data() stays empty. With `resume` and an existing file
  // of N > 0 bytes, "Range: bytes=N-" is asked: a 206 answer starting at N is
  // appended to the file, a 200 answer (a server that ignores ranges)
  // replaces it, and a 206 starting elsewhere fails the request. The file is
  // created when missing; it is not synced. A write that fails ends the
  // request with "Cannot write <path>: <reason>" and fileError() set.
  void SetOutputFile(std::string path, bool resume);
  // Before Send only. A body that passes `bytes` (counting the bytes a
  // resumed file already held) ends the request as failed at once.
  void SetMaxBytes(uint64_t bytes);
  // Before Send only. The worker computes the MD5 of the output file's whole
  // content as it writes it (reading back only the part a resumed file held
  // before), so nobody reads the file again to check it.
  void SetComputeMd5(bool compute);

  // Hands the request to WebWorker::Current() (or to `worker`). A request is
  // sent at most once; later calls are ignored.
  void Send();
  void Send(WebWorker& worker);
  // Ends the request at once as failed with "aborted" (also when never sent);
  // nothing happens if it is already done.
  void Abort();

  bool isDone() const { return done_.load(std::memory_order_acquire); }
  // True while not done, so a routine can wait on the request.
  bool MoveNext() const { return !isDone(); }
  // 0..1: 0 while the size is unknown, 1 once done (with or without success).
  float downloadProgress() const;
  // With a resumed output file these count the bytes it held before too.
  uint64_t downloadedBytes() const { return downloaded_.load(std::memory_order_relaxed); }
  // Once done: the offset at which the body was appended to the output file
  // (0 when the whole body was written); errno of a failed output write, or 0.
  uint64_t resumedFrom() const;
  int fileError() const;
  // Once done: true when it failed for passing SetMaxBytes.
  bool passedMaxBytes() const;
  // Once done with SetComputeMd5: the output file's MD5 in lower-case hex; else empty.
  std::string bodyMd5() const;

  long responseCode() const;
  std::string error() const;
  const std::vector<uint8_t>& data() const;
  std::string text() const;
  const std::string& url() const { return url_; }
  // Case-insensitive; empty if absent. Several lines of one name are joined by ", ".
  std::string GetResponseHeader(const std::string& name) const;

  // Not for callers; public for make_shared. Use Get or Post.
  struct Private {};
  WebRequest(Private, std::string url, std::string method, std::string body);

 private:
  friend class WebWorker;
  friend class WebQueue;
  struct Result {
    std::string error;
    long code = 0;
    std::vector<uint8_t> data;
    std::vector<std::pair<std::string, std::string>> headers;  // lower-case names
    uint64_t resumedFrom = 0;
    int fileError = 0;
    bool passedMaxBytes = false;
    std::string md5;
  };
  // Tells the queue (if any) that this request has ended.
  void NotifyQueue();

  // Stores the result and marks the request done; false if it was done already
  // (the first of the worker and Abort wins).
  bool Complete(Result result);
  bool CompleteLocked(Result result);
  void SetProgress(uint64_t downloaded, uint64_t total) {
    downloaded_.store(downloaded, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
  }

  // Request description: fixed once sent, then read by the worker thread.
  const std::string url_;
  const std::string method_;
  const std::string body_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  int timeoutSeconds_ = 0;
  std::string outputPath_;
  bool resume_ = false;
  uint64_t maxBytes_ = 0;  // 0: no bound
  bool computeMd5_ = false;
  std::weak_ptr<WebQueue> queue_;  // set once, before Send
  std::atomic<bool> queueStarted_{false};  // written under the queue's lock

  // Guards sent_, worker_ and the writing of the result.
  mutable std::mutex mutex_;
  bool sent_ = false;
  WebWorker* worker_ = nullptr;  // set while the worker may still run the request
  Result result_;                // written once, before done_ becomes true
  std::atomic<bool> done_{false};
  std::atomic<uint64_t> downloaded_{0};
  std::atomic<uint64_t> total_{0};
};

}  // namespace engine
