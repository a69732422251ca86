#ifndef TRESK_PLATFORM_WAITER_H_
#define TRESK_PLATFORM_WAITER_H_

// Sleeping until something can happen, and the signals that end a call.

#include <memory>

namespace tresk {

// What a wait wakes for; -1 leaves a slot out.
struct WaitSet {
  int lineIn = -1;      // a byte from the caller can be read
  int lineOut = -1;     // the caller's line takes output again
  int consoleIn = -1;   // a key at the console can be read
  int consoleOut = -1;  // the console's terminal takes output again
};

class Waiter {
 public:
  virtual ~Waiter() = default;

  // Sleeps until one of `set` is ready, a hang-up or error shows on one of
  // them, a signal arrives, or `timeoutMilliseconds` have passed. Never
  // spins. By default the output slots are left out.
  virtual void WaitFor(const WaitSet& set, int timeoutMilliseconds) {
    Wait(set.lineIn, set.consoleIn, timeoutMilliseconds);
  }

  // Sleeps as WaitFor does, between two tries of a lock that another
  // process holds. A waiter whose time is not the machine's (a test's fake
  // clock) must let some real time pass as well: the holder lives in it.
  virtual void WaitForLock(const WaitSet& set, int timeoutMilliseconds) {
    WaitFor(set, timeoutMilliseconds);
  }

  // Sleeps until a byte can be read from `lineFd` or `consoleFd` (either
  // may be -1), a hang-up or error shows on them, a signal arrives, or
  // `timeoutMilliseconds` have passed. Never spins.
  virtual void Wait(int lineFd, int consoleFd, int timeoutMilliseconds) = 0;

  // SIGHUP has arrived: the caller has hung up.
  virtual bool HangupSignalled() = 0;
  // SIGTERM (or SIGINT) has arrived: the door is to close and exit.
  virtual bool TerminateSignalled() = 0;
};

// Installs the handlers for SIGHUP, SIGTERM and SIGINT (they only set
// flags), ignores SIGPIPE, and returns the waiter that reports them.
std::unique_ptr<Waiter> NewSignalWaiter();

// Sleeps until `fd` shows `events` (POLLIN, POLLOUT; fd may be -1), a
// hang-up or error shows on it, a signal that the handlers catch arrives,
// or `timeoutMilliseconds` have passed. The flags of signals.h say which
// signal it was.
void WaitOnDescriptor(int fd, short events, int timeoutMilliseconds);

// How many waits WaitFor, Wait and WaitOnDescriptor have done so far.
unsigned long WaitsSoFar();

// True when the last of those waits watched `fd` and saw neither a hang-up
// nor an error on it.
bool LastWaitSawNoHangUp(int fd);

// While it lives, SIGHUP, SIGTERM and SIGINT are caught as NewSignalWaiter
// catches them (they set the flags and wake WaitOnDescriptor); the
// dispositions they had come back when it goes. For a program that leaves
// them at their defaults, around a wait that a signal must end.
class SignalCatch {
 public:
  SignalCatch();
  ~SignalCatch();
  SignalCatch(const SignalCatch&) = delete;
  SignalCatch& operator=(const SignalCatch&) = delete;

  // The last of the signals caught while it lived, 0 when none came.
  int Caught() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_WAITER_H_
