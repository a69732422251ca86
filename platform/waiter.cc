#include "platform/waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/dos_error.h"
#include "platform/signals.h"

namespace tresk {

namespace {

// Process-wide because signal handlers can reach nothing else.
volatile sig_atomic_t hangupSeen = 0;
volatile sig_atomic_t terminateSeen = 0;
volatile sig_atomic_t windowChanged = 0;
// The last of SIGHUP, SIGTERM and SIGINT caught, for a SignalCatch.
volatile sig_atomic_t lastCaught = 0;
// The self-pipe: a handler writes a byte so that a poll() about to sleep
// wakes up even when the signal came just before it.
int wakeRead = -1;
int wakeWrite = -1;
// The waits so far, and the descriptors that the last one found quiet.
unsigned long waitsSoFar = 0;
constexpr int kMostWatched = 5;
int quietFds[kMostWatched];
nfds_t quietCount = 0;

void Wake() {
  int saved = errno;
  if (wakeWrite >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

void OnSignal(int number) {
  if (number == SIGHUP) {
    hangupSeen = 1;
  } else if (number == SIGWINCH) {
    windowChanged = 1;
  } else {
    terminateSeen = 1;
  }
  if (number != SIGWINCH) lastCaught = number;
  Wake();
}

void OpenWakePipe() {
  if (wakeRead >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    ThrowErrno(errno, "signal pipe");
  }
  wakeRead = fds[0];
  wakeWrite = fds[1];
}

// poll() is never restarted, so every signal wakes the wait, and a line's
// flush, which sleeps in poll() while the caller takes no output, reads the
// flags and gives up; a changed window size interrupts nothing.
void Install(int number, bool restart, struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(number, &action, old);
}

constexpr int kEndingSignals[] = {SIGHUP, SIGTERM, SIGINT};

void DrainWakePipe() {
  char bytes[64];
  while (read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

// Sleeps in poll() on `fds`, the first of them the wake pipe when it is
// open, and notes what it saw of the others.
void PollAndNote(struct pollfd* fds, nfds_t count, int timeoutMilliseconds) {
  // An error (EINTR above all) is a wake-up like any other.
  int ready =
      poll(fds, count, timeoutMilliseconds < 0 ? -1 : timeoutMilliseconds);
  ++waitsSoFar;
  quietCount = 0;
  nfds_t first = 0;
  if (wakeRead >= 0 && count > 0 && fds[0].fd == wakeRead) {
    if (fds[0].revents & POLLIN) DrainWakePipe();
    first = 1;
  }
  if (ready < 0) return;  // revents say nothing
  for (nfds_t i = first; i < count && quietCount < kMostWatched; ++i) {
    if (!(fds[i].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      quietFds[quietCount++] = fds[i].fd;
    }
  }
}

class SignalWaiter final : public Waiter {
 public:
  void Wait(int lineFd, int consoleFd, int timeoutMilliseconds) override {
    WaitFor(WaitSet{.lineIn = lineFd, .consoleIn = consoleFd},
            timeoutMilliseconds);
  }

  void WaitFor(const WaitSet& set, int timeoutMilliseconds) override {
    struct pollfd fds[5];
    nfds_t count = 0;
    fds[count++] = {wakeRead, POLLIN, 0};
    auto add = [&](int fd, short events) {
      if (fd < 0) return;
      for (nfds_t i = 1; i < count; ++i) {
        if (fds[i].fd == fd) {
          fds[i].events |= events;
          return;
        }
      }
      fds[count++] = {fd, events, 0};
    };
    add(set.lineIn, POLLIN);
    add(set.lineOut, POLLOUT);
    add(set.consoleIn, POLLIN);
    add(set.consoleOut, POLLOUT);
    PollAndNote(fds, count, timeoutMilliseconds);
  }

  bool HangupSignalled() override { return hangupSeen != 0; }
  bool TerminateSignalled() override { return terminateSeen != 0; }
};

}  // namespace

bool HangupArrived() { return hangupSeen != 0; }
bool TerminateArrived() { return terminateSeen != 0; }

bool TakeWindowChanged() {
  if (windowChanged == 0) return false;
  windowChanged = 0;
  return true;
}

std::unique_ptr<Waiter> NewSignalWaiter() {
  OpenWakePipe();
  for (int number : kEndingSignals) Install(number, false);
  Install(SIGWINCH, true);
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<SignalWaiter>();
}

void WaitOnDescriptor(int fd, short events, int timeoutMilliseconds) {
  struct pollfd fds[2];
  nfds_t count = 0;
  if (wakeRead >= 0) fds[count++] = {wakeRead, POLLIN, 0};
  if (fd >= 0) fds[count++] = {fd, events, 0};
  PollAndNote(fds, count, timeoutMilliseconds);
}

unsigned long WaitsSoFar() { return waitsSoFar; }

bool LastWaitSawNoHangUp(int fd) {
  for (nfds_t i = 0; i < quietCount; ++i) {
    if (quietFds[i] == fd) return true;
  }
  return false;
}

struct SignalCatch::Saved {
  struct sigaction old[std::size(kEndingSignals)];
};

SignalCatch::SignalCatch() : saved_(std::make_unique<Saved>()) {
  OpenWakePipe();
  lastCaught = 0;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    Install(kEndingSignals[i], false, &saved_->old[i]);
  }
}

SignalCatch::~SignalCatch() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &saved_->old[i], nullptr);
  }
}

int SignalCatch::Caught() const { return lastCaught; }

}  // namespace tresk
