/*
 * Runs web requests on one background thread with curl's multi interface. Enqueue puts a request
 * into pending and wakes the thread; Run starts it, reading a local file on the spot and turning
 * anything else into a Transfer. curl's callbacks then feed headers, body and progress into the
 * Transfer until CollectFinished builds the result and completes the request. The mutex guards the
 * hand-over between threads, while Transfers belong to the worker thread. The destructor stops the
 * loop, which aborts what is left before the thread is joined.
 */
#include "engine/web/WebWorker.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/bundle/Hash128.h"
#include "engine/core/FileIo.h"
#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"
#include "engine/web/WebRequest.h"

namespace engine {

namespace {

// Not owned. Null means that Current() falls back to the process-wide worker.
std::atomic<WebWorker*> installedWorker{nullptr};

constexpr int kIdlePollMs = 1000;  // an upper bound only: a wakeup or curl's own timers end it sooner
// A long, because curl_easy_setopt is variadic and reads this option as one.
constexpr long kMaxRedirects = 10;

std::string Trim(std::string_view s) {
  // Takes unsigned char because std::isspace is undefined for most negative values, which a plain
  // char can hold.
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else: 'B' becomes 'b' - 'a' +
// 10 = 11.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// How a request's URL is served.
struct Target {
  bool local = false;
  std::string path;   // local: the file to read
  std::string error;  // local: set when the file URL is unusable
};

// "scheme://..." goes to curl, except "file://"; anything else is a plain path.
// A file URL is "file://" [ "localhost" ] "/path" with %XX escapes decoded;
// callers often build it by gluing "file://" to a path, so an unescaped
// character (a space, a lone '%') is taken as it stands.
Target Classify(const std::string& url) {
  const size_t sep = url.find("://");
  const bool hasScheme =
      sep != std::string::npos && sep > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
      std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(sep), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      });
  if (!hasScheme) return {true, url, {}};
  // The default Target is not local, so the URL goes to curl, which StartTransfer limits to http
  // and https.
  if (ToLowerAscii(url.substr(0, sep)) != "file") return {};

  std::string rest = url.substr(sep + 3);
  const size_t slash = rest.find('/');
  const std::string host = ToLowerAscii(rest.substr(0, slash));
  if (slash == std::string::npos || (!host.empty() && host != "localhost"))
    return {true, {}, Format("Invalid file URL {0}: expected file:///path", url)};
  Target target{true, {}, {}};
  for (size_t i = slash; i < rest.size(); ++i) {
    int hi = -1, lo = -1;
    // A '%' counts as an escape when two hex digits follow: "%20" gives 2 * 16 + 0 = 32, a space.
    if (rest[i] == '%' && i + 2 < rest.size() && (hi = HexDigit(rest[i + 1])) >= 0 &&
        (lo = HexDigit(rest[i + 2])) >= 0) {
      const char decoded = static_cast<char>(hi * 16 + lo);
      // The path is opened as a C string, which a NUL would cut short.
      if (decoded == '\0') return {true, {}, Format("Invalid file URL {0}: NUL in path", url)};
      target.path += decoded;
      i += 2;
    } else {
      target.path += rest[i];
    }
  }
  return target;
}

std::string ErrnoText(int err) { return std::system_category().message(err); }

}  // namespace

struct WebWorker::Impl {
  // One network transfer; lives on the worker thread only.
  struct Transfer {
    std::shared_ptr<WebRequest> request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::vector<uint8_t> body;
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Output to a file (WebRequest::SetOutputFile).
    std::string outputPath;
    uint64_t rangeFrom = 0;     // asked for with a Range header; 0: the whole body
    uint64_t maxBytes = 0;      // 0: no bound
    bool answered = false;      // the first body byte (or the end) decided how it is stored
    bool discard = false;       // an error answer's body: not kept
    uint64_t base = 0;          // bytes the output file held before this body
    uint64_t received = 0;      // body bytes of this answer
    int fd = -1;
    int fileErrno = 0;
    std::string failure;        // set by a callback that stopped the transfer
    std::string rangeText;      // CURLOPT_RANGE keeps a pointer to it
    bool tooLarge = false;

    std::unique_ptr<Hash128Builder> md5;  // the output file's digest, when asked for

    ~Transfer() {
      // The handle goes first because it still points to the header list. If it was added to the
      // multi handle, it must be taken out before this runs; Remove does that.
      if (easy != nullptr) curl_easy_cleanup(easy);
      curl_slist_free_all(headers);
      if (fd >= 0) ::close(fd);
    }

    // The digest starts over (a whole body) or takes in what the file held (a resume).
    bool StartDigest() {
      // md5 then stays null, and Store and FinishDigest pass over the digest.
      if (!request->computeMd5_) return true;
      md5 = std::make_unique<Hash128Builder>();
      std::vector<uint8_t> chunk(64 * 1024);
      // Does nothing for a whole body, where base is 0. pread leaves the file offset alone, so
      // writing still goes on at base. With base 100000, full reads take 65536 and then 34464
      // bytes.
      for (uint64_t at = 0; at < base;) {
        const ssize_t n = ::pread(fd, chunk.data(), std::min<uint64_t>(chunk.size(), base - at), static_cast<off_t>(at));
        // Reaching the end of the file before base means that part of the held content is missing,
        // which is reported as EIO.
        if (n <= 0) return WriteFailed(n < 0 ? errno : EIO);
        md5->Add(std::span(chunk.data(), static_cast<size_t>(n)));
        at += static_cast<uint64_t>(n);
      }
      return true;
    }

    std::string FinishDigest() { return md5 ? md5->Finish().ToString() : std::string(); }

    // Expects a lower-case name, the way OnHeader stores them, and gives the first match.
    std::string Header(const std::string& name) const {
      for (const auto& [n, v] : responseHeaders)
        if (n == name) return v;
      return {};
    }

    // Decides at the first body byte (or at the end) where the body goes. False stops the transfer.
    bool Answer() {
      // Later calls repeat the first decision, so the file is opened once.
      if (answered) return failure.empty();
      answered = true;
      long code = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
      // Decided before the file is opened, so an error answer leaves an existing output file
      // untouched.
      if (code >= 400) {
        discard = true;
        return true;
      }
      if (outputPath.empty()) return true;
      int flags = O_CREAT | O_CLOEXEC;
      if (code == 206 && rangeFrom > 0) {
        // Only the rest we asked for may be appended.
        const std::string range = Header("content-range");
        const std::string expected = "bytes " + std::to_string(rangeFrom) + "-";
        // The dash closes the number: "bytes 100-" doesn't match an answer that starts at 1000.
        if (range.rfind(expected, 0) != 0) {
          failure = Format("Unexpected range answer \"{0}\" for a resume from byte {1}", range, rangeFrom);
          return false;
        }
        // Set for a confirmed resume; otherwise it stays 0, and limit and progress count from the
        // start.
        base = rangeFrom;
      } else {
        flags |= O_TRUNC;  // a whole body (the server ignored the range)
      }
      // Opened for reading too, because StartDigest reads the held part through the same
      // descriptor.
      fd = ::open(outputPath.c_str(), flags | O_RDWR, 0644);
      // Cuts off anything added since the size was taken for the Range header, then moves to the
      // end so that writes append.
      if (fd < 0 || (base > 0 && (::ftruncate(fd, static_cast<off_t>(base)) != 0 ||
                                  ::lseek(fd, static_cast<off_t>(base), SEEK_SET) < 0))) {
        return WriteFailed(errno);
      }
      return StartDigest();
    }

    bool WriteFailed(int err) {
      fileErrno = err;
      failure = Format("Cannot write {0}: {1}", outputPath, ErrnoText(err));
      return false;
    }

    bool Store(const char* ptr, size_t n) {
      if (!Answer()) return false;
      if (discard) return true;
      // Checked before the chunk is kept: with a limit of 1000, 600 bytes held and 300 received, a
      // chunk of 200 would make 1100 and fails, while one of 100 just fits.
      if (maxBytes > 0 && base + received + n > maxBytes) {
        failure = Format("The body of {0} passed {1} bytes", request->url_, maxBytes);
        tooLarge = true;
        return false;
      }
      received += n;
      if (fd >= 0) {
        if (std::error_code ec = WriteFully(fd, ptr, n)) return WriteFailed(ec.value());
        // Added after the write succeeded, so the digest follows what the file holds.
        if (md5) md5->Add(std::span(reinterpret_cast<const uint8_t*>(ptr), n));
        return true;
      }
      body.insert(body.end(), ptr, ptr + n);
      return true;
    }
  };

  // While the thread runs, it alone drives this handle; other threads just call curl_multi_wakeup
  // on it, which curl allows from any thread.
  CURLM* multi = nullptr;
  std::thread thread;

  std::mutex mutex;  // guards pending and stopping
  std::vector<std::shared_ptr<WebRequest>> pending;
  bool stopping = false;

  std::vector<std::unique_ptr<Transfer>> active;  // worker thread only

  // Complete ignores this if the request has already ended, so an earlier abort keeps its own
  // result.
  static void Fail(WebRequest& request, std::string error) {
    WebRequest::Result result;
    result.error = std::move(error);
    request.Complete(std::move(result));
  }

  // Each round takes over new requests, starts them, drops aborted ones, lets curl work and
  // collects what ended, then waits in the poll. A wakeup sent while the thread isn't polling
  // makes the next poll return at once, so a request added in the middle of a round doesn't wait
  // for the time-out.
  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<WebRequest>> incoming;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) break;
        // The swap keeps the locked part short. Starting a request may read a whole file, and
        // completing one can lead through its queue back to Enqueue, which locks this mutex.
        incoming.swap(pending);
      }
      for (auto& request : incoming) Start(request);
      DropAborted();
      int running = 0;
      curl_multi_perform(multi, &running);
      CollectFinished();
      if (curl_multi_poll(multi, nullptr, 0, kIdlePollMs, nullptr) != CURLM_OK)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // never spin on a broken poll
    }
    Shutdown();
  }

  void Start(const std::shared_ptr<WebRequest>& request) {
    if (request->isDone()) return;  // aborted while queued
    Target target = Classify(request->url_);
    if (!target.local) return StartTransfer(request);
    if (!target.error.empty()) return Fail(*request, std::move(target.error));
    ReadLocalFile(*request, target.path);
  }

  static void ReadLocalFile(WebRequest& request, const std::string& path) {
    auto cannotRead = [&](const std::string& reason) {
      Fail(request, Format("Cannot read file {0}: {1}", path, reason));
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return cannotRead(ErrnoText(errno));
    struct stat info {};
    uint64_t total = 0;
    if (fstat(fileno(file.get()), &info) == 0) {
      // fopen can succeed on a directory when reading, so it is refused here.
      if (S_ISDIR(info.st_mode)) return cannotRead(ErrnoText(EISDIR));
      // Pipes and the like have no known size: total stays 0, and so does the progress until the
      // end.
      if (S_ISREG(info.st_mode)) total = static_cast<uint64_t>(info.st_size);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(total);
    uint8_t chunk[64 * 1024];
    while (!request.isDone()) {
      const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
      bytes.insert(bytes.end(), chunk, chunk + n);
      request.SetProgress(bytes.size(), total);
      // A short read means the end or an error, which ferror tells apart below. A file of exactly
      // 131072 bytes takes two full reads and a third that gives 0.
      if (n < sizeof chunk) break;
    }
    if (std::ferror(file.get())) return cannotRead(ErrnoText(errno));
    WebRequest::Result result;
    if (!request.outputPath_.empty()) {
      // A whole copy: a local file needs no resume.
      const int out = ::open(request.outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      std::error_code ec = out < 0 ? std::error_code(errno, std::system_category())
                                   : WriteFully(out, bytes.data(), bytes.size());
      // Closing can report a failed write as well, but an earlier error is kept.
      if (out >= 0 && ::close(out) != 0 && !ec) ec = std::error_code(errno, std::system_category());
      if (ec) {
        result.fileError = ec.value();
        result.error = Format("Cannot write {0}: {1}", request.outputPath_, ErrnoText(ec.value()));
      }
    } else {
      result.data = std::move(bytes);
    }
    request.Complete(std::move(result));
  }

  void StartTransfer(const std::shared_ptr<WebRequest>& request) {
    // Until active takes it over at the end, the unique_ptr frees the handle and the header list
    // on an early return.
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (easy == nullptr) return Fail(*request, "Cannot create a web transfer");

    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
    // CollectFinished gets from a finished handle back to its Transfer through this pointer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // Keeps curl from using signals for time-outs, which affect the whole process and not just
    // this thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own list, so one can't lead to another scheme such as file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    if (request->timeoutSeconds_ > 0)
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 1000L * request->timeoutSeconds_);
    transfer->outputPath = request->outputPath_;
    transfer->maxBytes = request->maxBytes_;
    if (!transfer->outputPath.empty() && request->resume_) {
      struct stat info {};
      // A missing or empty file has nothing to continue, so the whole body is asked for.
      if (::stat(transfer->outputPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        transfer->rangeFrom = static_cast<uint64_t>(info.st_size);
        // A plain Range header, not curl's resume: an answer of the whole
        // body (a server that ignores ranges) is then taken, not refused.
        transfer->rangeText = std::to_string(transfer->rangeFrom) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, transfer->rangeText.c_str());
      }
    }

    std::vector<std::string> lines;
    for (const auto& [name, value] : request->requestHeaders_)
      lines.push_back(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends it empty
    if (request->method_ == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // Given explicitly because the body may hold NUL bytes, and curl would otherwise measure it
      // as a C string.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request->body_.size()));
      // curl keeps this pointer and makes no copy. It stays valid because the Transfer holds the
      // request and body_ is const.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body_.data());
      lines.push_back("Expect:");  // no 100-continue round trip before larger bodies
    }
    for (const auto& line : lines) {
      // A failed append returns null and leaves the old list as it was, so the Transfer must keep
      // its pointer to free it.
      curl_slist* grown = curl_slist_append(transfer->headers, line.c_str());
      if (grown == nullptr) return Fail(*request, "Cannot build the request headers");
      transfer->headers = grown;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    const CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) return Fail(*request, curl_multi_strerror(added));
    active.push_back(std::move(transfer));
  }

  // Callbacks run inside curl_multi_perform on the worker thread; no exception
  // may cross back into curl.
  static size_t OnBody(char* ptr, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
      if (!transfer->Store(ptr, size * count)) return 0;  // curl ends the transfer with a write error
    } catch (...) {
      return 0;
    }
    return size * count;
  }

  static size_t OnHeader(char* ptr, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
      // curl passes one complete header line per call. The blank line that ends the headers has no
      // colon and is skipped.
      const std::string line = Trim(std::string_view(ptr, size * count));
      if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or a 100 Continue): only the last one counts.
        transfer->statusLine = line;
        transfer->responseHeaders.clear();
      } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
        // Split at the first colon, so a value may hold colons itself.
        transfer->responseHeaders.emplace_back(ToLowerAscii(Trim(line.substr(0, colon))),
                                               Trim(line.substr(colon + 1)));
      }
    } catch (...) {
      return 0;
    }
    return size * count;
  }

  static int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                        curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    const uint64_t total = static_cast<uint64_t>(std::max<curl_off_t>(0, downloadTotal));
    // Counts what a resumed file held: with base 1000 and 250 of 500 bytes received, this reports
    // 1250 of 1500. An unknown size stays 0, for which downloadProgress gives 0.
    transfer->request->SetProgress(transfer->base + static_cast<uint64_t>(std::max<curl_off_t>(0, downloaded)),
                                   total > 0 ? transfer->base + total : 0);
    return 0;
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
      const CURLcode code = msg->data.result;  // msg is invalid once the handle is removed
      // Must come before Remove, which destroys the Transfer and the handle that Finish still
      // reads.
      Finish(*transfer, code);
      Remove(transfer);
    }
  }

  static void Finish(Transfer& transfer, CURLcode code) {
    WebRequest::Result result;
    // An answer without a body never reached Store, so this call creates or empties its output
    // file.
    if (code == CURLE_OK && !transfer.Answer() && transfer.failure.empty())
      transfer.failure = "Cannot store the answer";
    if (code == CURLE_OK && transfer.fd >= 0) {
      const int fd = transfer.fd;
      // Cleared so that the destructor doesn't close the descriptor again. It is closed here, not
      // there, because a close error still has to fail the request.
      transfer.fd = -1;
      if (::close(fd) != 0) transfer.WriteFailed(errno);
    }
    result.fileError = transfer.fileErrno;
    result.passedMaxBytes = transfer.tooLarge;
    // Comes before curl's own code: when a callback stops the transfer, curl reports a general
    // write error, while this text holds the actual reason.
    if (!transfer.failure.empty()) {
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.code);
      result.error = transfer.failure;
      transfer.request->Complete(std::move(result));
      return;
    }
    if (code != CURLE_OK) {
      // curl may leave the buffer empty; the general text for the code is used then.
      result.error = Trim(transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer
                                                          : curl_easy_strerror(code));
      transfer.request->Complete(std::move(result));
      return;
    }
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.code);
    result.headers = std::move(transfer.responseHeaders);
    result.resumedFrom = transfer.base;
    if (!transfer.outputPath.empty()) result.md5 = transfer.FinishDigest();
    // An error answer keeps its headers, but Store dropped its body, so data stays empty.
    if (result.code >= 400)
      result.error = transfer.statusLine.empty() ? Format("HTTP {0}", result.code)
                                                 : transfer.statusLine;
    else
      result.data = std::move(transfer.body);
    transfer.request->Complete(std::move(result));
  }

  void Remove(Transfer* transfer) {
    auto it = std::find_if(active.begin(), active.end(),
                           [&](const auto& t) { return t.get() == transfer; });
    if (it == active.end()) return;
    // curl wants a handle out of the multi handle before its cleanup, which the erase below
    // triggers through ~Transfer.
    curl_multi_remove_handle(multi, (*it)->easy);
    active.erase(it);
  }

  // Requests aborted by their owner: stop their transfers.
  void DropAborted() {
    // Goes backwards because Remove erases entry i, and the entries still to be visited then keep
    // their index.
    for (size_t i = active.size(); i-- > 0;)
      if (active[i]->request->isDone()) Remove(active[i].get());
  }

  // Runs after the loop saw stopping, from when on Enqueue adds nothing, so one swap empties
  // pending for good.
  void Shutdown() {
    std::vector<std::shared_ptr<WebRequest>> queued;
    {
      std::lock_guard<std::mutex> lock(mutex);
      queued.swap(pending);
    }
    for (auto& request : queued) Fail(*request, "aborted");
    while (!active.empty()) {
      // Keeps the request alive past Remove, which drops the Transfer's reference to it.
      std::shared_ptr<WebRequest> request = active.back()->request;
      Remove(active.back().get());
      Fail(*request, "aborted");
    }
  }
};

WebWorker::WebWorker() : impl_(std::make_unique<Impl>()) {
  static std::once_flag curlReady;
  // curl's global set-up has to come before its handles are made, and one run serves all workers.
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->multi = curl_multi_init();
  // Started last, when the multi handle is in place. Without that handle there is no thread, and
  // Enqueue fails each request.
  if (impl_->multi != nullptr) impl_->thread = std::thread([this] { impl_->Run(); });
}

WebWorker::~WebWorker() {
  WebWorker* self = this;
  // Clears the installed pointer if it is this worker and leaves another one in place. On a
  // mismatch the exchange overwrites self, which is why it is a separate variable.
  installedWorker.compare_exchange_strong(self, nullptr);
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Set under the mutex: a request enqueued earlier is in pending for the thread to take, and a
    // later one is refused.
    impl_->stopping = true;
  }
  if (impl_->thread.joinable()) {
    curl_multi_wakeup(impl_->multi);
    // Shutdown has removed all transfers when this returns, and no thread drives the multi handle
    // any more, so it can be freed.
    impl_->thread.join();
  }
  if (impl_->multi != nullptr) curl_multi_cleanup(impl_->multi);
}

WebWorker& WebWorker::Current() {
  if (WebWorker* worker = installedWorker.load(std::memory_order_acquire)) return *worker;
  // Built by the first call that finds no installed worker; the language makes other threads wait
  // until it is ready.
  static WebWorker processWide;
  return processWide;
}

// Keeps just the pointer, so the caller goes on owning the worker and null brings back the
// process-wide one.
void WebWorker::SetCurrent(WebWorker* worker) {
  installedWorker.store(worker, std::memory_order_release);
}

void WebWorker::Enqueue(std::shared_ptr<WebRequest> request) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->stopping && impl_->thread.joinable()) {
      impl_->pending.push_back(std::move(request));
      request = nullptr;
    }
  }
  // Still set if the worker didn't take it. It fails after the lock is released, because
  // completing a request also runs its queue's code.
  if (request != nullptr) {
    Impl::Fail(*request, impl_->multi == nullptr ? "Web transfers are unavailable" : "aborted");
    return;
  }
  curl_multi_wakeup(impl_->multi);
}

void WebWorker::Wake() { curl_multi_wakeup(impl_->multi); }

}  // namespace engine
