#pragma once
// A content server for update tests: serves files from memory on 127.0.0.1
// (TestHttpServer), counts the requests of each path and fails chosen
// requests in chosen ways.
//
//   FaultyContentServer server;
//   server.Put("version.txt", "1.0.1");
//   server.PutFolder("v1.0.1/", folder);                 // every file of a folder
//   server.FailNext("v1.0.1/lua.assetbundle", FaultyContentServer::Fault::Truncate);
//   ASSERT_TRUE(server.Start());
//   Setting::SetSERVER_RESOURCE_ADDR(server.BaseUrl());  // ".../" 
//
// Waiting responses (Stall, Hold) wait at most a few seconds, or until
// Release(), so stopping the server never hangs.
#include <atomic>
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
    WrongBytes,   // 200 with a body of the same size and other bytes
    Stall,        // half of the body, then nothing until Release (or a few seconds), then closed
    Hold,         // nothing until Release (or a few seconds), then the whole body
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
  // Ends the waiting of Stall and Hold responses, now and later.
  void Release();

  bool Start();
  // "http://127.0.0.1:<port>/"
  std::string BaseUrl() const;
  int Hits(const std::string& path) const;
  // Every requested path, in the order the requests arrived.
  std::vector<std::string> Requests() const;

 private:
  struct Planned {
    Fault fault;
    int times;
  };
  void Handle(const httplib::Request& req, httplib::Response& res);
  bool WaitForRelease() const;

  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, Planned> faults_;
  std::map<std::string, int> hits_;
  std::vector<std::string> requests_;
  std::atomic<bool> released_{false};
  std::atomic<bool> stopping_{false};
  TestHttpServer http_;
};

}  // namespace tolva::test
