#ifndef TRESK_PLATFORM_WAITER_H_
#define TRESK_PLATFORM_WAITER_H_

// Sleeping until something can happen, and the signals that end a call.

#include <memory>

namespace tresk {

class Waiter {
 public:
  virtual ~Waiter() = default;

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

}  // namespace tresk

#endif  // TRESK_PLATFORM_WAITER_H_
