#ifndef TRESK_COMMON_DELAY_H_
#define TRESK_COMMON_DELAY_H_

#include "platform/clock.h"
#include "platform/waiter.h"

namespace tresk {

// Waits until the clock has advanced by `seconds` (whole seconds; 0 or less
// returns at once), sleeping in `waiter` with no descriptor, across
// midnight too. Reads no input. Returns false early when SIGTERM arrives.
bool DelaySeconds(DoorClock& clock, Waiter& waiter, int seconds);

}  // namespace tresk

#endif  // TRESK_COMMON_DELAY_H_
