#pragma once
// ContentServer: serves the files of one folder over HTTP on 127.0.0.1 and
// collects POST bodies, a local stand-in for the content server and the
// error-report collector (`tolva serve`, and `tolva run`'s embedded server).
//
// GET and HEAD "/a/b.txt" answer the file DIR/a/b.txt with its length and a
// content type by extension (ContentType). Only regular files inside DIR are
// served: a path that is absolute, holds a "." or ".." segment, a "\" or a
// control character (after percent-decoding) is refused with 403, and so is a
// file reached through a link that leads out of DIR; anything else missing is
// 404. A POST to any path appends its body and a "\n" to DIR/reports.log in one
// write, so concurrent reports never interleave; bodies are limited to
// kMaxPostBytes (413 above it).
//
// Threads: the server answers on its own threads; Start, Stop and the
// destructor are called from one owner thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ContentServer {
 public:
  static constexpr std::string_view ReportLogName = "reports.log";
  static constexpr size_t kMaxPostBytes = 8u << 20;

  explicit ContentServer(std::string root);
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

  // "text/plain; charset=utf-8" for .txt and .log, "application/json" for
  // .json, image and audio types for .png, .jpg, .wav, .ogg, "text/html" for
  // .html; "application/octet-stream" for everything else (bundles, ".bytes",
  // files without an extension).
  static std::string ContentType(std::string_view path);

 private:
  struct Impl;
  std::string root_;
  std::string error_;
  int port_ = -1;
  std::unique_ptr<Impl> impl_;
};
