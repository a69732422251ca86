#include "tests/support/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/pty_process.h"

namespace tresk::testing {

namespace {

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
  if (throughShell) {
    pid_t child = fork();
    if (child < 0) _exit(124);
    if (child > 0) WaitAndExit(child);
  }
  RunInChild(argv, dir, env);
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
  reaped_ = true;
  return WaitForChild(pid_, milliseconds, true);
}

}  // namespace tresk::testing
