#include "door/lock_waits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "door/door.h"
#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/output.h"

namespace tresk {

namespace {

// What the lock of a wait given up returns.
constexpr int kGivenUp = EINTR;

bool Running(const Door& door, HotKey key) {
  return door.sysop.hotKeys.running[static_cast<int>(key)];
}

bool Pending(const Door& door, HotKey key) {
  const auto& pending = door.sysop.hotKeys.pending;
  return std::find(pending.begin(), pending.end(), key) != pending.end();
}

// An exit is under way: its steps are on the stack (F2's and F3's too).
bool InExit(const Door& door) {
  return !door.ending.empty() || Running(door, HotKey::kSendBack) ||
         Running(door, HotKey::kLockOut);
}

bool Signalled(Door& door) {
  return door.platform.waiter.TerminateSignalled() ||
         door.platform.waiter.HangupSignalled();
}

// Something that ends the call at its next checkpoint has come.
bool CallEnding(Door& door) {
  if (door.platform.waiter.TerminateSignalled()) return true;
  // Carrier, as CarrierCheck reads it: a local call has none to lose.
  if (!door.caller.localMode && door.output.line &&
      (door.platform.waiter.HangupSignalled() ||
       !door.output.line->CarrierUp())) {
    return true;
  }
  // F3 does nothing in a local test run.
  return Pending(door, HotKey::kSendBack) ||
         (Pending(door, HotKey::kLockOut) && !door.caller.LocalTestRun());
}

// One sleep on the console, the watchers and the signals; the line's bytes
// stay where they are (the caller's type-ahead would wake every sleep), and
// its hang-up is read by the checks that follow.
void Sleep(Door& door, const LockWait& wait) {
  SysopConsole& console = door.sysop.console;
  console.Flush();
  int timeout = LockPauseMilliseconds(wait);
  int keyTimer = console.PendingKeyMilliseconds();
  if (keyTimer >= 0) timeout = std::min(timeout, std::max(keyTimer, 1));
  door.platform.waiter.WaitForLock(
      {.consoleIn = console.PollFd(), .consoleOut = console.DrawFd()}, timeout);
  PollConsoleKeys(door);
}

}  // namespace

bool DoorLockWaits::TakeGivenUp(const DosError& error) {
  const std::string_view why = std::strerror(kGivenUp);
  if (!givenUp_ || error.number != DosErrorNumberFromErrno(kGivenUp) ||
      !std::string_view(error.detail).ends_with(why)) {
    return false;
  }
  givenUp_ = false;
  return true;
}

int DoorLockWaits::GiveUp() {
  givenUp_ = true;
  return kGivenUp;
}

void DoorLockWaits::WaitBegins(const LockWait& wait) {
  givenUp_ = false;
  // What the caller was sent goes out before the wait, as before any wait.
  if (call_ && !wait.append && !InExit(door_)) FlushOutput(door_);
}

int DoorLockWaits::Pause(const LockWait& wait) {
  Sleep(door_, wait);
  if (!call_) return Signalled(door_) ? GiveUp() : 0;
  if (InExit(door_)) {
    return door_.platform.waiter.TerminateSignalled() ? GiveUp() : 0;
  }
  if (!wait.append) {
    CarrierCheck(door_);
    return 0;
  }
  return CallEnding(door_) ? GiveUp() : 0;
}

void EndAfterFailure(Door& door, const DosError& error) {
  if (door.lockWaits.TakeGivenUp(error)) {
    bool noted = !door.heldError;
    if (noted) door.heldError = error;
    try {
      CarrierCheck(door);
    } catch (const DosError&) {
      // The failure exit below ends the call.
    }
    if (noted) door.heldError.reset();
  }
  ErrorExit(door, error);
}

}  // namespace tresk
