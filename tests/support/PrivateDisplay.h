#pragma once
// An Xvfb on a display number nobody uses, for tests that open real windows;
// stopped when the object goes. Start waits for the server's socket, bounded.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tolva::test {

class PrivateDisplay {
 public:
  // `screen` is Xvfb's screen geometry, WIDTHxHEIGHTxDEPTH.
  bool Start(const std::string& screen = "320x240x24") {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
    for (int n = 140; n < 400; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
      server_ = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                               std::vector<std::string>{":" + std::to_string(n), "-nolisten", "tcp",
                                                                        "-screen", "0", screen});
      // Wait for the socket, bounded. Tests run side by side may race for a
      // number: the display is ours only when its lock file names our server.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(socket) && LockHolder(lock) == server_->pid()) {
          display_ = ":" + std::to_string(n);
          return true;
        }
        if (server_->Wait(std::chrono::seconds(0)) >= 0) break;  // it exited
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (!server_) return;
    server_->Signal(SIGTERM);
    if (server_->Wait(std::chrono::seconds(5)) < 0) server_->Signal(SIGKILL), server_->Wait(std::chrono::seconds(5));
    server_.reset();
  }
  ~PrivateDisplay() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  // The process id an X server writes into its lock file; -1 if unreadable.
  static long LockHolder(const std::string& lock) {
    std::ifstream in(lock);
    long pid = -1;
    in >> pid;
    return in ? pid : -1;
  }

  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

// DISPLAY set for the test's span only.
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& value) {
    if (const char* old = getenv("DISPLAY")) old_ = old;
    setenv("DISPLAY", value.c_str(), 1);
  }
  ~ScopedDisplay() {
    if (old_)
      setenv("DISPLAY", old_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> old_;
};

}  // namespace tolva::test
