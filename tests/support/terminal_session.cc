#include "tests/support/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

namespace tresk::testing {

namespace {

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Exits with the child's status as a shell reports it.
[[noreturn]] void WaitAndExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

TerminalSession::TerminalSession(const std::vector<std::string>& argv,
                                 const std::string& dir,
                                 const std::map<std::string, std::string>& env,
                                 const std::string& ttyPath,
                                 bool throughShell) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ != 0) return;
  setsid();
  int tty = open(ttyPath.c_str(), O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
  for (int fd = 0; fd <= 2; ++fd) dup2(tty, fd);
  if (tty > 2) close(tty);
  if (chdir(dir.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  if (throughShell) {
    pid_t child = fork();
    if (child < 0) _exit(124);
    if (child > 0) WaitAndExit(child);
  }
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

TerminalSession::~TerminalSession() {
  if (!reaped_ && pid_ > 0) {
    // The whole session: a shell-like leader and the program under it.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int TerminalSession::Wait(int milliseconds) {
  long long end = NowMs() + milliseconds;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (NowMs() >= end) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return -1;
    }
    usleep(5000);
  }
}

}  // namespace tresk::testing
