/*
 * Ends a lock wait on a signal: WaitBegins installs the catch, Pause sleeps between tries,
 * WaitEnds removes it.
 */
#include "platform/signal_lock_wait.h"

#include <signal.h>

#include <cerrno>

namespace tresk {

void SignalLockWaitPause::WaitBegins(const LockWait&) {
  givenUp_ = false;
  catch_ = std::make_unique<SignalCatch>();
}

int SignalLockWaitPause::Pause(const LockWait& wait) {
  if (catch_->Caught() == 0) {
    WaitOnDescriptor(-1, 0, LockPauseMilliseconds(wait));
  }
  if (catch_->Caught() == 0) return 0;
  givenUp_ = true;
  return EINTR;
}

void SignalLockWaitPause::WaitEnds() {
  // Read first, as the reset destroys the catch that answers.
  int late = catch_->Caught();
  catch_.reset();
  if (late != 0 && !givenUp_) raise(late);
}

}  // namespace tresk
