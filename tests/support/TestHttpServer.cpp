/*
 * Runs an HTTP server on a loopback port picked at bind time, with the accept loop on a background
 * thread that Stop ends and joins.
 */
#include "tests/support/TestHttpServer.h"

#include <chrono>

namespace tolva::test {

TestHttpServer::TestHttpServer() {
  server_.set_keep_alive_timeout(1);
  server_.set_read_timeout(5, 0);
  server_.set_write_timeout(5, 0);
}

TestHttpServer::~TestHttpServer() { Stop(); }

bool TestHttpServer::Start() {
  // Binding before the thread starts means Url has its port by the time Start returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Bounded wait until the accept loop runs.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return server_.is_running();
}

void TestHttpServer::Stop() {
  // Not joinable before Start or after a join, so a repeated Stop does nothing.
  if (thread_.joinable()) {
    server_.stop();
    thread_.join();
  }
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace tolva::test
