#pragma once
// A content server for update tests: serves files from memory on 127.0.0.1
// (TestHttpServer), counts the requests of each path and fails chosen
// requests in chosen ways.
//
//   FaultyContentServer server;
//   server.Put("version.txt", "1.0.1");
//   server.PutFolder("v1.0.1/", folder);                 // every file of a folder
//   server.FailNext("v1.0.1/lua.assetbundle", FaultyContentServer::Fault::Truncate);
//   server.RedirectNext("version.txt", "elsewhere/version.txt");
//   ASSERT_TRUE(server.Start());
//   Setting::SetSERVER_RESOURCE_ADDR(server.BaseUrl());  // ".../"
//
// Waiting responses (Stall, Hold, Silent) wait at most a few seconds, or until
// Release(); an endless body ends when the client goes away, the server stops
// or after kMaxEndless seconds; a trickle ends with its body or when the
// server stops. So stopping the server never hangs.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/TestHttpServer.h"

namespace tolva::test {

class FaultyContentServer {
 public:
  enum class Fault {
    NotFound,     // 404
    ServerError,  // 500
    Drop,         // the connection closes before any byte of the body
    Truncate,     // the connection closes after half of the body
    WrongBytes,   // 200 with a body of the same size and other bytes (corrupt)
    Stall,        // half of the body, then nothing until Release (or a few seconds), then closed
    Hold,         // status and headers, nothing more until Release (or a few seconds), then the whole body
    Silent,       // the connection is accepted and nothing at all is answered until Release
                  // (or a few seconds); then the whole body
    Oversize,     // 200 with the body followed by as many bytes again: larger than the map says
    Endless,      // 200 with a chunked body that never ends (the body's bytes, then filler)
    Trickle,      // the body in one-byte writes, TrickleInterval() apart
    Redirect,     // 302 to the target given to RedirectNext
  };

  FaultyContentServer();
  ~FaultyContentServer();

  // Register files before or after Start; paths have no leading "/".
  void Put(const std::string& path, std::string body);
  void Put(const std::string& path, const std::vector<uint8_t>& body);
  // Every regular file below `folder`, under `prefix` + its relative path.
  void PutFolder(const std::string& prefix, const std::string& folder);
  void Remove(const std::string& path);
  // The next `times` requests of `path` fail with `fault`.
  void FailNext(const std::string& path, Fault fault, int times = 1);
  // Forgets the faults planned for `path`.
  void ClearFaults(const std::string& path);
  // The next `times` requests of `path` are redirected (302) to the path
  // `target` of this server (no leading "/").
  void RedirectNext(const std::string& path, const std::string& target, int times = 1);
  // Ends the waiting of Stall, Hold and Silent responses, now and later.
  void Release();
  // The pause between the bytes of a Trickle response (default 50 ms).
  void SetTrickleInterval(std::chrono::milliseconds interval) { trickleMs_ = interval.count(); }

  bool Start();
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;
  int Hits(const std::string& path) const;
  // Body bytes handed to the connections of `path` so far (for the faults
  // that stream: Endless, Trickle, Oversize, Truncate, Stall, Hold).
  uint64_t BytesSent(const std::string& path) const;
  // Every requested path, in the order the requests arrived.
  std::vector<std::string> Requests() const;
  // The Range headers sent with the requests of `path` ("" for none), in order.
  std::vector<std::string> RangesAsked(const std::string& path) const;
  // Answers every request whole (200), as a server without range support does.
  void IgnoreRanges(bool ignore) { ignoreRanges_ = ignore; }

  static constexpr std::chrono::seconds kMaxWait{4};
  static constexpr std::chrono::seconds kMaxEndless{30};

 private:
  struct Planned {
    Fault fault;
    int times;
    std::string target;
  };
  void Handle(const httplib::Request& req, httplib::Response& res);
  bool WaitForRelease() const;
  void AddSent(const std::string& path, size_t bytes);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, Planned> faults_;
  std::map<std::string, int> hits_;
  std::map<std::string, uint64_t> sent_;
  std::vector<std::string> requests_;
  std::map<std::string, std::vector<std::string>> ranges_;
  std::atomic<bool> ignoreRanges_{false};
  std::atomic<bool> released_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<long long> trickleMs_{50};
  TestHttpServer http_;
};

}  // namespace tolva::test
