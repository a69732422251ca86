#include "door/delay.h"

#include <cmath>

namespace tresk {

bool DelaySeconds(DoorClock& clock, Waiter& waiter, int seconds) {
  if (seconds <= 0) return true;
  // The door's seconds keep counting past midnight, so the end time needs
  // no carry-over of its own.
  double end = clock.PreciseSeconds() + seconds;
  for (;;) {
    if (waiter.TerminateSignalled()) return false;
    double now = clock.PreciseSeconds();
    // A clock set back (the end of summer time) must not stretch the delay.
    if (end - now > seconds) end = now + seconds;
    double left = end - now;
    if (left <= 0) return true;
    waiter.Wait(-1, -1, static_cast<int>(std::ceil(left * 1000.0)));
  }
}

}  // namespace tresk
