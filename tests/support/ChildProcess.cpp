/*
 * Runs a program with stdout and stderr joined on one pipe, gathers what it prints and reports how
 * it ended. The constructor leaves pid_ at -1 when no child runs and out_ at -1 when there is no
 * pipe, and the other methods test for that. Reads append to output_, which keeps growing over
 * successive calls. Wait reaps the child and then resets pid_, so a later Signal or the destructor
 * can't reach a process that has since got the same id.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace tolva::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  int fds[2];
  // The close-on-exec flag isn't copied by dup2, so the child keeps the pipe only as 1 and 2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out_ = fds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

const std::string& ChildProcess::ReadUntil(const std::function<bool(const std::string&)>& done,
                                           std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (out_ >= 0 && !done(output_) && Clock::now() < deadline) {
    pollfd p{out_, POLLIN, 0};
    // Waits in 50 ms slices so that the deadline is checked even while the child prints nothing.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) break;
    output_.append(buf, static_cast<size_t>(n));
  }
  return output_;
}

const std::string& ChildProcess::ReadAll(std::chrono::seconds limit) {
  return ReadUntil([](const std::string&) { return false; }, limit);
}

void ChildProcess::Signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

int ChildProcess::Wait(std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + limit;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exited_ = true;
      // A child ended by SIGKILL (9) gives 128 + 9 = 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

int ChildProcess::Run(std::chrono::seconds limit) {
  ReadAll(limit);
  return Wait(limit);
}

}  // namespace tolva::test
