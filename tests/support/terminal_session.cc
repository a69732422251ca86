#include "tests/support/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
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

// In the job a shell has just forked: a process group of its own, handed
// the terminal when it runs in the foreground.
void EnterOwnJob(bool foreground) {
  setpgid(0, 0);
  if (!foreground) return;
  signal(SIGTTOU, SIG_IGN);  // asked from the background, as shells do
  tcsetpgrp(STDIN_FILENO, getpgrp());
  signal(SIGTTOU, SIG_DFL);
}

}  // namespace

TerminalSession::TerminalSession(const std::vector<std::string>& argv,
                                 const std::string& dir,
                                 const std::map<std::string, std::string>& env,
                                 const std::string& ttyPath, Starter starter) {
  Start([&] { RunInChild(argv, dir, env); }, ttyPath, starter);
}

TerminalSession::TerminalSession(const std::function<int()>& body,
                                 const std::string& ttyPath, Starter starter) {
  Start([&] { _exit(body()); }, ttyPath, starter);
}

void TerminalSession::Start(const std::function<void()>& run,
                            const std::string& ttyPath, Starter starter) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ != 0) return;
  setsid();
  int tty = open(ttyPath.c_str(), O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
  for (int fd = 0; fd <= 2; ++fd) dup2(tty, fd);
  if (tty > 2) close(tty);
  if (starter != Starter::kLeader) {
    pid_t child = fork();
    if (child < 0) _exit(124);
    if (child > 0) {
      if (starter != Starter::kHostShell) setpgid(child, child);
      WaitAndExit(child);
    }
    if (starter != Starter::kHostShell) {
      EnterOwnJob(starter == Starter::kPrompt);
    }
  }
  run();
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
  reaped_ = true;
  return WaitForChild(pid_, milliseconds, true);
}

}  // namespace tresk::testing
