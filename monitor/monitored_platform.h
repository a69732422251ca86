#ifndef TRESK_MONITOR_MONITORED_PLATFORM_H_
#define TRESK_MONITOR_MONITORED_PLATFORM_H_

// The door's console and waiter with the monitor in them, so the door needs
// no change of its own: the console fans the screen out to the watchers,
// merges the steering watcher's keys into its own and runs the sysop's
// shell where F10 was pressed; the waiter serves the monitor in every wait
// (delays included).

#include "door/sysop_console.h"
#include "monitor/monitor.h"
#include "platform/waiter.h"

namespace tresk {

class MonitoredWaiter final : public Waiter {
 public:
  MonitoredWaiter(Waiter& inner, Monitor& monitor)
      : inner_(inner), monitor_(monitor) {}

  // A wait on no console (a delay) sleeps on the monitor instead, so that
  // watchers are served while keys typed at the console wait their turn.
  void WaitFor(const WaitSet& set, int timeoutMilliseconds) override;
  void Wait(int lineFd, int consoleFd, int timeoutMilliseconds) override {
    WaitFor(WaitSet{.lineIn = lineFd, .consoleIn = consoleFd},
            timeoutMilliseconds);
  }
  bool HangupSignalled() override { return inner_.HangupSignalled(); }
  bool TerminateSignalled() override { return inner_.TerminateSignalled(); }

 private:
  Waiter& inner_;
  Monitor& monitor_;
};

class MonitoredConsole final : public SysopConsole {
 public:
  // `waiter` is the one the door waits with, for a watcher's shell.
  MonitoredConsole(SysopConsole& inner, Monitor& monitor, Waiter& waiter);
  ~MonitoredConsole() override;

  Screen& screen() override { return inner_.screen(); }
  void Flush() override;
  std::optional<Key> PollKey() override;
  // The epoll descriptor that holds the inner console's descriptor and the
  // monitor's, or the inner one alone when nobody can watch.
  int PollFd() const override;
  int PendingKeyMilliseconds() const override;
  int DrawFd() const override { return inner_.DrawFd(); }
  // On the terminal of the watcher who pressed F10, or the console's: the
  // other screens keep the banner meanwhile.
  void RunShell() override;
  void Restore() override { inner_.Restore(); }

 private:
  SysopConsole& inner_;
  Monitor& monitor_;
  Waiter& waiter_;
  int composite_ = -1;
  mutable int innerFd_ = -1;  // the inner descriptor in composite_
};

}  // namespace tresk

#endif  // TRESK_MONITOR_MONITORED_PLATFORM_H_
