#ifndef TRESK_DOOR_LOCKOUT_H_
#define TRESK_DOOR_LOCKOUT_H_

#include <string_view>

#include "door/door.h"

namespace tresk {

// True when a line of LOCKOUT.LST's bytes, upper-cased, is `callerName`
// upper-cased: the whole line, blanks and all.
bool LockOutListNames(std::string_view bytes, std::string_view callerName);

// Turns the caller away (and ends the door) when LOCKOUT.LST names them;
// returns otherwise.
void LockOutCheck(Door& door);
// F3: adds the caller to the lock-out list and ends the door; does nothing
// in a local test run.
void LockOutNow(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_LOCKOUT_H_
