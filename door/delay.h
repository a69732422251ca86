#ifndef TRESK_DOOR_DELAY_H_
#define TRESK_DOOR_DELAY_H_

#include "door/door_clock.h"
#include "platform/waiter.h"

namespace tresk {

// Waits until the clock has advanced by `seconds` (whole seconds; 0 or less
// returns at once), sleeping in `waiter` with no descriptor, across
// midnight too. Reads no input. Returns false early when SIGTERM arrives.
bool DelaySeconds(DoorClock& clock, Waiter& waiter, int seconds);

}  // namespace tresk

#endif  // TRESK_DOOR_DELAY_H_
