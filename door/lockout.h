#ifndef TRESK_DOOR_LOCKOUT_H_
#define TRESK_DOOR_LOCKOUT_H_

#include "door/door.h"

namespace tresk {

// Turns the caller away (and ends the door) when LOCKOUT.LST names them;
// returns otherwise.
void LockOutCheck(Door& door);
// F3: adds the caller to the lock-out list and ends the door; does nothing
// in a local test run.
void LockOutNow(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_LOCKOUT_H_
