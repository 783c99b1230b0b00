#pragma once
// A child process of the real tolva program (or any program) with its stdout
// and stderr on one pipe, for end-to-end tests; killed if still running when
// the object goes.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tolva::test {

class ChildProcess {
 public:
  // Starts `program` with `args` (not including the program itself).
  ChildProcess(const std::string& program, std::vector<std::string> args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0 || exited_; }
  pid_t pid() const { return pid_; }
  // Reads output until `done` holds for what was read, the output ends or the time is up.
  const std::string& ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::seconds limit);
  const std::string& ReadAll(std::chrono::seconds limit);
  void Signal(int sig) const;
  // The exit status (128 + signal for a killed process), or -1 if it didn't end in time.
  int Wait(std::chrono::seconds limit);
  // Reads everything, then waits.
  int Run(std::chrono::seconds limit = std::chrono::seconds(60));
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

}  // namespace tolva::test
