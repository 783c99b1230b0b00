#pragma once
// ContentServer: serves the files of one folder over HTTP on 127.0.0.1 and
// collects POST bodies, a local stand-in for the content server and the
// error-report collector (`tolva serve`, and `tolva run`'s embedded server).
//
// GET and HEAD "/a/b.txt" answer the file DIR/a/b.txt with its length and a
// content type by extension (ContentType), sent from disk as the client takes
// it (by sendfile, or in chunks when paced), on kept-alive connections without
// Nagle's delay. A Range asks for part of it and writes the log line
// "ContentServer: GET /a/b.txt Range: bytes=N-". Only regular files inside DIR
// are served: a path that is absolute, holds a "." or ".." segment, a "\" or a
// control character (after percent-decoding) is refused with 403, and so is a
// file reached through a link that leads out of DIR. Dot-files (any segment
// starting with "."), the report log and its older copy are never served
// (404, as if missing); anything else missing is 404.
//
// A POST to any path, whatever its content type or transfer encoding, appends
// its body and a "\n" to DIR/reports.log. The body goes to an unnamed scratch
// file while it arrives and joins the log in one locked copy once complete, so
// bodies are never held in memory and concurrent reports never interleave. A
// body longer than maxPostBytes is refused with 413 and logs nothing. When a
// report would take the log past maxLogBytes, the log first becomes
// "reports.log.1" (replacing an older one) and a new log starts.
//
// A request head must arrive within headerTimeout and a body within
// bodyTimeout; a client that trickles is cut off (408 for a body), so slow
// clients hold a worker only that long while the others keep being served.
//
// Threads: the server answers on its own pool of `threads` workers; Start,
// Stop and the destructor are called from one owner thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ContentServerLimits {
  size_t maxPostBytes = size_t(8) << 20;
  // Kept at least maxPostBytes + 1, so every accepted report fits.
  uint64_t maxLogBytes = uint64_t(64) << 20;
  std::chrono::milliseconds headerTimeout{5000};
  std::chrono::milliseconds bodyTimeout{60000};
  // Longest wait for one read or write of a connection in use.
  std::chrono::milliseconds ioTimeout{10000};
  // Longest wait for the next request on an idle kept-alive connection.
  std::chrono::milliseconds keepAliveTimeout{5000};
  int threads = 64;
  // Bytes per second for everything the server sends, shared by all its
  // connections (0: as fast as the network takes them). For demos that
  // should be watched; a paced server still stops promptly.
  uint64_t sendBytesPerSecond = 0;
};

class ContentServer {
 public:
  static constexpr std::string_view ReportLogName = "reports.log";
  static constexpr std::string_view OldReportLogName = "reports.log.1";
  static constexpr size_t kMaxPostBytes = ContentServerLimits{}.maxPostBytes;

  explicit ContentServer(std::string root, ContentServerLimits limits = {});
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port) and starts answering. False, with
  // error(), if the folder is missing or the port can't be bound.
  bool Start(int port = 0);
  // Stops answering and waits for the server threads; safe to call twice.
  void Stop();

  bool isRunning() const;
  int port() const { return port_; }
  // "http://127.0.0.1:PORT/"
  std::string url() const;
  const std::string& root() const { return root_; }
  const std::string& error() const { return error_; }
  const ContentServerLimits& limits() const { return limits_; }

  // "text/plain; charset=utf-8" for .txt and .log, "application/json" for
  // .json, image and audio types for .png, .jpg, .wav, .ogg, "text/html" for
  // .html; "application/octet-stream" for everything else (bundles, ".bytes",
  // files without an extension).
  static std::string ContentType(std::string_view path);

 private:
  struct Impl;
  std::string root_;
  ContentServerLimits limits_;
  std::string error_;
  int port_ = -1;
  std::unique_ptr<Impl> impl_;
};
