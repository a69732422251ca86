#include "monitor/monitored_platform.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace tresk {

MonitoredConsole::MonitoredConsole(SysopConsole& inner, Monitor& monitor,
                                   Waiter& waiter)
    : inner_(inner), monitor_(monitor), waiter_(waiter) {
  if (monitor_.WaitFd() < 0) return;
  composite_ = epoll_create1(EPOLL_CLOEXEC);
  if (composite_ < 0) return;
  struct epoll_event event {};
  event.events = EPOLLIN;
  epoll_ctl(composite_, EPOLL_CTL_ADD, monitor_.WaitFd(), &event);
}

MonitoredConsole::~MonitoredConsole() {
  if (composite_ >= 0) close(composite_);
}

void MonitoredConsole::Flush() {
  inner_.Flush();
  monitor_.Show();
}

std::optional<Key> MonitoredConsole::PollKey() {
  if (monitor_.Signalled()) monitor_.Service();
  if (std::optional<Key> key = inner_.PollKey()) {
    monitor_.NoteKeySource(*key, Monitor::kLocal);
    return key;
  }
  int source = Monitor::kLocal;
  std::optional<Key> key = monitor_.NextKey(&source);
  if (key) monitor_.NoteKeySource(*key, source);
  return key;
}

int MonitoredConsole::PollFd() const {
  if (composite_ < 0 || monitor_.WaitFd() < 0) return inner_.PollFd();
  // The inner descriptor goes when its terminal has gone; one that is
  // always readable must not stay in the set.
  int fd = inner_.PollFd();
  if (fd != innerFd_) {
    if (innerFd_ >= 0) epoll_ctl(composite_, EPOLL_CTL_DEL, innerFd_, nullptr);
    struct epoll_event event {};
    event.events = EPOLLIN;
    if (fd >= 0 && epoll_ctl(composite_, EPOLL_CTL_ADD, fd, &event) != 0)
      fd = -1;
    innerFd_ = fd;
  }
  return composite_;
}

int MonitoredConsole::PendingKeyMilliseconds() const {
  if (monitor_.KeysQueued()) return 0;
  return inner_.PendingKeyMilliseconds();
}

void MonitoredConsole::RunShell() {
  if (!monitor_.ShellAtWatcher()) {
    inner_.RunShell();
  } else if (monitor_.StartWatcherShell()) {
    // The watcher runs its own shell; the door waits for its end as it
    // waits for a local one, serving the monitor meanwhile. A watcher that
    // goes away ends the stay as the shell's end would.
    while (monitor_.WatcherShellRunning() && !waiter_.TerminateSignalled()) {
      waiter_.Wait(-1, monitor_.WaitFd(), -1);
    }
  }
  monitor_.ShellReturned();
  monitor_.Repaint();
}

void MonitoredWaiter::WaitFor(const WaitSet& set, int timeoutMilliseconds) {
  // The door's first wait comes after the caller's first screen: watching
  // is offered from then on.
  monitor_.ListenIfDue();
  WaitSet served = set;
  if (served.consoleIn < 0) served.consoleIn = monitor_.WaitFd();
  inner_.WaitFor(served, timeoutMilliseconds);
  monitor_.NewPass();
  if (monitor_.Signalled()) monitor_.Service();
}

}  // namespace tresk
