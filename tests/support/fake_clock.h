#ifndef TRESK_TESTS_SUPPORT_FAKE_CLOCK_H_
#define TRESK_TESTS_SUPPORT_FAKE_CLOCK_H_

// A clock for tests: it stands still until a wait or a test moves it.

#include <cstdint>

#include "platform/clock.h"

namespace tresk {

// Thrown when a fake clock runs past its limit. It derives from nothing, so
// that the door's own handlers let it through to the test.
struct FakeClockRanAway {};

// Where fakes of whole calls start: 14 March 1996, 10:00:00.00.
inline LocalTime FakeMorning() {
  LocalTime t;
  t.year = 1996;
  t.month = 3;
  t.day = 14;
  t.hour = 10;
  return t;
}

class FakeClock final : public Clock {
 public:
  // Starts at `start`; the time may run at most `limitHours` ahead before
  // the fake gives up (a door that never ends would otherwise hang a test).
  explicit FakeClock(LocalTime start, int limitHours = 48);

  LocalTime Now() override;

  void Advance(int64_t milliseconds);
  // Milliseconds since the start.
  int64_t Elapsed() const { return elapsed_; }

 private:
  int64_t startSeconds_;  // seconds since 1970 of `start`, as if UTC
  int startHundredths_;
  int64_t elapsed_ = 0;
  int64_t limit_;
};

}  // namespace tresk

#endif  // TRESK_TESTS_SUPPORT_FAKE_CLOCK_H_
