#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_error.h"

namespace tresk {

namespace {

// SIGINT and SIGQUIT ignored while the interpreter runs, as system() does:
// a Ctrl-C typed in the shell is the shell's, not the door's.
class IgnoredInterrupts {
 public:
  IgnoredInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~IgnoredInterrupts() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

 private:
  struct sigaction savedInt_;
  struct sigaction savedQuit_;
};

// In the child: the terminal becomes standard input, output and error (and
// the controlling terminal, when the door's own is another one), signals
// are as a fresh program expects them, and the interpreter replaces the
// child. Reports a failed exec through `report` and ends.
[[noreturn]] void StartInterpreter(const char* path, int terminalFd,
                                   int report) {
  for (int number : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGWINCH}) {
    signal(number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (terminalFd >= 0) {
    if (tcgetsid(terminalFd) != getsid(0) && setsid() >= 0) {
      ioctl(terminalFd, TIOCSCTTY, 0);
    }
    for (int fd = 0; fd <= 2; ++fd) {
      if (terminalFd != fd) dup2(terminalFd, fd);
    }
  }
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  char* const argv[] = {const_cast<char*>(name), nullptr};
  execv(path, argv);
  int error = errno;
  [[maybe_unused]] ssize_t n = write(report, &error, sizeof error);
  _exit(127);
}

class SystemShell final : public Shell {
 public:
  void Run(int terminalFd) override {
    const char* path = std::getenv("SHELL");
    if (path == nullptr || *path == '\0') path = "/bin/sh";
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) ThrowErrno(errno, "shell");
    IgnoredInterrupts ignored;
    pid_t child = fork();
    if (child < 0) {
      close(report[0]);
      close(report[1]);
      throw DosError{dos::kOutOfMemory,
                     std::string("shell: ") + std::strerror(errno)};
    }
    if (child == 0) StartInterpreter(path, terminalFd, report[1]);
    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == sizeof error) ThrowErrno(error, std::string("shell ") + path);
  }
};

}  // namespace

std::unique_ptr<Shell> NewSystemShell() {
  return std::make_unique<SystemShell>();
}

}  // namespace tresk
