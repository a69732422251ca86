/*
 * Opens pseudo-terminals and runs child processes on them under time limits. A Pty holds both ends
 * of the device: Write types at the master, and the reading methods take the program's output from
 * it, adding what they return to one running record. Process forks, sets up the child's session
 * and descriptors, then hands over to RunInChild. Its Wait relies on WaitForChild, which leaves no
 * child behind, whether that exited or had to be killed.
 */
#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tresk::testing {

namespace {

// Counts on the monotonic clock, so setting the system time cannot stretch or cut a deadline; 2 s
// and 345000000 ns give 2345.
long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  // ptsname() returns storage that a later call may overwrite, so the name is copied.
  path_ = ptsname(master_);
  slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A cooked terminal, as BBS hosts hand it over.
  struct termios t;
  tcgetattr(slave_, &t);
  t.c_lflag |= ICANON | ECHO | ISIG;
  // ONLCR turns a program's "\n" into "\r\n" at the master; ICRNL below turns a typed "\r" into
  // the newline that completes a canonical line.
  t.c_oflag |= OPOST | ONLCR;
  t.c_iflag |= ICRNL;
  tcsetattr(slave_, TCSANOW, &t);
}

Pty::~Pty() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

bool Pty::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write() may take only part of the bytes; the next pass goes on from there.
    done += static_cast<size_t>(n);
  }
  return true;
}

// The search covers what this call has read, so a needle split between two reads is found, but one
// begun in an earlier call is not. Bytes that came in the same read after the needle are returned
// too.
std::string Pty::ReadUntil(const std::string& needle, int milliseconds,
                           bool* found) {
  std::string got;
  long long end = NowMs() + milliseconds;
  if (found) *found = false;
  while (master_ >= 0) {
    // An empty needle never matches, which is how Drain makes the loop run to its deadline.
    if (!needle.empty() && got.find(needle) != std::string::npos) {
      if (found) *found = true;
      break;
    }
    long long left = end - NowMs();
    if (left <= 0) break;
    struct pollfd p {
      master_, POLLIN, 0
    };
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // EIO: no process holds the device any more; wait for the rest.
      if (slave_ >= 0) break;
      usleep(10000);
      continue;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  all_ += got;
  return got;
}

std::string Pty::Drain(int milliseconds) { return ReadUntil("", milliseconds); }

// The time limit starts again after each read: with 200, output every 150 ms keeps the loop going.
std::string Pty::ReadUntilQuiet(int quietMilliseconds) {
  std::string got;
  char buffer[8192];
  struct pollfd p = {master_, POLLIN, 0};
  while (master_ >= 0 && poll(&p, 1, quietMilliseconds) > 0 &&
         (p.revents & POLLIN)) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  all_ += got;
  return got;
}

void Pty::CloseMaster() {
  if (slave_ >= 0) {
    close(slave_);
    // The -1 keeps the destructor from closing a number the system may have given out again, and
    // ends the read loops at once.
    slave_ = -1;
  }
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

struct termios Pty::Settings() const {
  struct termios t {};
  if (tcgetattr(slave_, &t) != 0) {
    throw std::runtime_error("cannot read the terminal settings");
  }
  return t;
}

bool Pty::Raw() {
  struct termios t;
  if (tcgetattr(slave_, &t) != 0) return false;
  return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

Process::Process(const std::vector<std::string>& argv, const std::string& dir,
                 const std::map<std::string, std::string>& env, int stdioFd,
                 bool controllingTerminal) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader can take a controlling terminal, so this must come before TIOCSCTTY.
    setsid();
    int null = open("/dev/null", O_RDWR);
    int io = stdioFd >= 0 ? stdioFd : null;
    if (controllingTerminal) ioctl(io, TIOCSCTTY, 0);
    // The copies made by dup2 lack close-on-exec and so survive execv; standard error stays the
    // one inherited from the test.
    dup2(io, 0);
    dup2(io, 1);
    RunInChild(argv, dir, env);
  }
}

Process::~Process() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int Process::Wait(int milliseconds) {
  // WaitForChild reaps the child on each of its returns, so the destructor must not signal this
  // pid, which may be in use again.
  reaped_ = true;
  return WaitForChild(pid_, milliseconds, false);
}

void RunInChild(const std::vector<std::string>& argv, const std::string& dir,
                const std::map<std::string, std::string>& env) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // No PATH search is made, and a relative argv[0] is resolved from `dir`, since chdir came first.
  execv(args[0], args.data());
  _exit(127);
}

int WaitForChild(pid_t pid, int milliseconds, bool wholeSession) {
  long long end = NowMs() + milliseconds;
  for (;;) {
    int status = 0;
    // The child is asked before the clock, so a limit of 0 still notices one that has ended. Death
    // by SIGKILL (9) gives 137.
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (NowMs() >= end) {
      if (wholeSession) kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    usleep(5000);
  }
}

}  // namespace tresk::testing
