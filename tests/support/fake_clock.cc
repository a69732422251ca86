/*
 * Keeps time as a fixed start plus elapsed milliseconds and works out the calendar date on each
 * reading. Only Advance moves it, and it throws once the limit is passed.
 */
#include "tests/support/fake_clock.h"

namespace tresk {

FakeClock::FakeClock(LocalTime start, int limitHours)
    : startSeconds_(DaysFromCivil(start.year, start.month, start.day) * 86400 +
                    start.hour * 3600 + start.minute * 60 + start.second),
      startHundredths_(start.hundredths),
      limit_(static_cast<int64_t>(limitHours) * 3600 * 1000) {}

LocalTime FakeClock::Now() {
  // Hundredths become milliseconds, so that they carry into the seconds together with the elapsed
  // time.
  int64_t ms = startHundredths_ * 10 + elapsed_;
  int64_t seconds = startSeconds_ + ms / 1000;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // civil_from_days
  int64_t z = days + 719468;
  // Rounds down for days before the epoch too, which plain division would not.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, which puts the leap day last. For 14 March doy is 13, so mp is 0, the
  // day 14 and the month 3; January and February belong to the next civil year.
  int64_t mp = (5 * doy + 2) / 153;
  LocalTime now;
  now.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  now.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  now.year = static_cast<int>(yoe + era * 400 + (now.month <= 2 ? 1 : 0));
  now.hour = static_cast<int>(rest / 3600);
  now.minute = static_cast<int>(rest % 3600 / 60);
  now.second = static_cast<int>(rest % 60);
  now.hundredths = static_cast<int>(ms % 1000 / 10);
  return now;
}

void FakeClock::Advance(int64_t milliseconds) {
  if (milliseconds > 0) elapsed_ += milliseconds;
  // Reaching the limit exactly is allowed.
  if (elapsed_ > limit_) throw FakeClockRanAway{};
}

}  // namespace tresk
