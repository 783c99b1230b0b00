#pragma once
// A real HTTP server on 127.0.0.1 for tests: a random free port, its own
// thread, short keep-alive so stopping never waits for idle connections, and
// stopped by the destructor.
#include <httplib.h>

#include <string>
#include <thread>

namespace tolva::test {

class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Register handlers before Start().
  httplib::Server& server() { return server_; }
  // Starts listening; returns false if no port could be bound.
  bool Start();
  void Stop();
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path = "/") const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace tolva::test
