#ifndef TRESK_PLATFORM_SIGNAL_LOCK_WAIT_H_
#define TRESK_PLATFORM_SIGNAL_LOCK_WAIT_H_

// The lock waits of a program with no call to serve (tresked): a signal
// ends them.

#include <memory>

#include "platform/lock_waiting_file_system.h"
#include "platform/waiter.h"

namespace tresk {

// Sleeps on the signals between the tries and gives the wait up with EINTR
// once SIGHUP, SIGTERM or SIGINT arrives. SIGHUP, SIGTERM and SIGINT are
// caught for the length of each wait only: outside it they act as they
// did, and one that comes just as the lock is taken is raised again once
// the old dispositions are back.
class SignalLockWaitPause final : public LockWaitPause {
 public:
  void WaitBegins(const LockWait& wait) override;
  int Pause(const LockWait& wait) override;
  void WaitEnds() override;

 private:
  std::unique_ptr<SignalCatch> catch_;
  bool givenUp_ = false;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_SIGNAL_LOCK_WAIT_H_
