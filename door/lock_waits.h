#ifndef TRESK_DOOR_LOCK_WAITS_H_
#define TRESK_DOOR_LOCK_WAITS_H_

// A call waiting for a lock that another node holds goes on serving the
// sysop's console and the watchers, and whatever would end the call ends
// the wait too:
// - BOX.DAT's lock is waited for before anything is changed, so the wait
//   is a checkpoint like any other: SIGTERM, a hang-up and the sysop's
//   keys (F2, F3 and the rest) act in it, and an exit unwinds out of it.
// - An append's lock guards an entry that reports what has happened; the
//   same things give the wait up, the entry is not written, and the call
//   ends through the exit that applies at once.
// - Inside an exit (its log line, door.err, F3's entries) only SIGTERM
//   gives a wait up; the exit goes on without that entry.
// Before a call starts (tresk40 --check) SIGTERM and SIGHUP give a wait up.
// Each wait sleeps a fifth of a second at most between two tries
// (LockPauseMilliseconds).

#include "platform/dos_error.h"
#include "platform/lock_waiting_file_system.h"

namespace tresk {

struct Door;

class DoorLockWaits final : public LockWaitPause {
 public:
  explicit DoorLockWaits(Door& door) : door_(door) {}

  // From now on the waits are the call's.
  void StartCall() { call_ = true; }
  // True once for the failure that a given-up wait raised: the lock's
  // errno, named by the file that waited.
  bool TakeGivenUp(const DosError& error);

  void WaitBegins(const LockWait& wait) override;
  int Pause(const LockWait& wait) override;

 private:
  int GiveUp();

  Door& door_;
  bool call_ = false;
  bool givenUp_ = false;
};

// The failure exit for `error`, unless it comes from a lock wait given up
// because the call is ending: then the call ends as that says (a signal,
// the sysop's key, the hang-up), and door.err notes the entry that was not
// written.
[[noreturn]] void EndAfterFailure(Door& door, const DosError& error);

}  // namespace tresk

#endif  // TRESK_DOOR_LOCK_WAITS_H_
