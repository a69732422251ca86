#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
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
  // A program killed while its shell runs leaves no shell behind on the
  // terminal: the shell is hung up as if the terminal had gone.
  prctl(PR_SET_PDEATHSIG, SIGHUP);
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

// Waits for `child` to end. While it runs, `serve` is called whenever
// `serveFd` is readable, where the kernel can tell a child's end on a
// descriptor (pidfd); elsewhere the wait serves nothing.
void WaitForChild(pid_t child, int serveFd,
                  const std::function<void()>& serve) {
  int pidfd =
      serveFd >= 0 ? static_cast<int>(syscall(SYS_pidfd_open, child, 0)) : -1;
  if (pidfd >= 0) {
    for (;;) {
      struct pollfd fds[2] = {{pidfd, POLLIN, 0}, {serveFd, POLLIN, 0}};
      int ready = poll(fds, 2, -1);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents != 0) serve();
    }
    close(pidfd);
  }
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

class SystemShell final : public Shell {
 public:
  SystemShell(int serveFd, std::function<void()> serve)
      : serveFd_(serveFd), serve_(std::move(serve)) {}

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
    WaitForChild(child, got == sizeof error ? -1 : serveFd_, serve_);
    if (got == sizeof error) ThrowErrno(error, std::string("shell ") + path);
  }

 private:
  int serveFd_;
  std::function<void()> serve_;
};

}  // namespace

std::unique_ptr<Shell> NewSystemShell(int serveFd,
                                      std::function<void()> serve) {
  return std::make_unique<SystemShell>(serve ? serveFd : -1, std::move(serve));
}

}  // namespace tresk
