#include "platform/signal_lock_wait.h"

#include <signal.h>

#include <cerrno>

namespace tresk {

namespace {

// How long each sleep between two tries of the lock lasts at most.
constexpr int kPauseMilliseconds = 200;

}  // namespace

void SignalLockWaitPause::WaitBegins(const LockWait&) {
  givenUp_ = false;
  catch_ = std::make_unique<SignalCatch>();
}

int SignalLockWaitPause::Pause(const LockWait&) {
  if (catch_->Caught() == 0) WaitOnDescriptor(-1, 0, kPauseMilliseconds);
  if (catch_->Caught() == 0) return 0;
  givenUp_ = true;
  return EINTR;
}

void SignalLockWaitPause::WaitEnds() {
  int late = catch_->Caught();
  catch_.reset();
  if (late != 0 && !givenUp_) raise(late);
}

}  // namespace tresk
