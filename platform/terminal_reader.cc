/*
 * Holds a writer back until the reader of a pseudo-terminal has caught up with it. The constructor
 * registers an edge-triggered watch, and WaitUntilRead then takes its events until they stop. The
 * watch has to exist before the output is written, since a read that came earlier leaves no event
 * to wait for.
 */
#include "platform/terminal_reader.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace tresk {

namespace {

constexpr int kQuietMilliseconds = 30;

bool IsPseudoTerminal(int fd) {
  char name[64];
  return isatty(fd) && ttyname_r(fd, name, sizeof name) == 0 &&
         std::string_view(name).starts_with("/dev/pts/");
}

}  // namespace

int NewReaderWatch(int fd) {
  int watch = epoll_create1(EPOLL_CLOEXEC);
  if (watch < 0) return -1;
  struct epoll_event event {};
  event.events = EPOLLOUT | EPOLLET;
  if (epoll_ctl(watch, EPOLL_CTL_ADD, fd, &event) != 0) {
    close(watch);
    return -1;
  }
  // The state at registration is no read: the one event it holds goes.
  epoll_wait(watch, &event, 1, 0);
  return watch;
}

TerminalReaderWatch::TerminalReaderWatch(int fd) {
  if (IsPseudoTerminal(fd)) watch_ = NewReaderWatch(fd);
}

TerminalReaderWatch::~TerminalReaderWatch() {
  if (watch_ >= 0) close(watch_);
}

void TerminalReaderWatch::WaitUntilRead(int maxMilliseconds) {
  if (watch_ < 0) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(maxMilliseconds);
  bool read = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - Clock::now())
                    .count();
    if (left <= 0) return;
    // Until a read is seen, all the time left may pass; afterwards 30 ms, or 12 when only 12 are
    // left. Each further read starts the 30 ms anew but leaves the deadline.
    int wait =
        read ? std::min<int>(kQuietMilliseconds, left) : static_cast<int>(left);
    struct epoll_event event;
    int n = epoll_wait(watch_, &event, 1, wait);
    if (n > 0) {
      read = true;
    } else if (n == 0 && read) {
      return;  // read, then quiet
    }
  }
}

}  // namespace tresk
