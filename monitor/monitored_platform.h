#ifndef TRESK_MONITOR_MONITORED_PLATFORM_H_
#define TRESK_MONITOR_MONITORED_PLATFORM_H_

// The door's console, waiter and shell with the monitor in them, so the
// door needs no change of its own: the console fans the screen out to the
// watchers and merges the steering watcher's keys into its own, the waiter
// serves the monitor in every wait (delays included), and the shell runs
// where F10 was pressed.

#include <memory>

#include "monitor/monitor.h"
#include "platform/console.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tresk {

class MonitoredConsole final : public Console {
 public:
  MonitoredConsole(Console& inner, Monitor& monitor);
  ~MonitoredConsole() override;

  Screen& screen() override { return inner_.screen(); }
  void Flush() override;
  std::optional<Key> PollKey() override;
  // The epoll descriptor that holds the inner console's descriptor and the
  // monitor's, or the inner one alone when nobody can watch.
  int PollFd() const override;
  int PendingKeyMilliseconds() const override;
  void Suspend() override;
  void Resume() override;
  void Restore() override { inner_.Restore(); }
  int TerminalFd() const override { return inner_.TerminalFd(); }

 private:
  Console& inner_;
  Monitor& monitor_;
  int composite_ = -1;
  mutable int innerFd_ = -1;  // the inner descriptor in composite_
  bool innerSuspended_ = false;
};

class MonitoredWaiter final : public Waiter {
 public:
  MonitoredWaiter(Waiter& inner, Monitor& monitor)
      : inner_(inner), monitor_(monitor) {}

  // A wait on no console (a delay) sleeps on the monitor instead, so that
  // watchers are served while keys typed at the console wait their turn.
  void Wait(int lineFd, int consoleFd, int timeoutMilliseconds) override;
  bool HangupSignalled() override { return inner_.HangupSignalled(); }
  bool TerminateSignalled() override { return inner_.TerminateSignalled(); }

 private:
  Waiter& inner_;
  Monitor& monitor_;
};

// The sysop's shell: on the terminal of the watcher who pressed F10, or the
// console's as before. Its Run() is the one place where that choice is
// made (with the console's Suspend and Resume, which follow it).
class SysopShell final : public Shell {
 public:
  SysopShell(Shell& inner, Waiter& waiter, Monitor& monitor)
      : inner_(inner), waiter_(waiter), monitor_(monitor) {}
  void Run(int terminalFd) override;

 private:
  Shell& inner_;
  Waiter& waiter_;
  Monitor& monitor_;
};

}  // namespace tresk

#endif  // TRESK_MONITOR_MONITORED_PLATFORM_H_
