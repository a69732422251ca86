#ifndef TRESK_PLATFORM_CLOCK_H_
#define TRESK_PLATFORM_CLOCK_H_

// The local clock and calendar.

#include <cstdint>
#include <memory>
#include <string>

namespace tresk {

struct LocalTime {
  int year = 1996;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The local time of day and date.
  virtual LocalTime Now() = 0;
};

// The real clock: local time from the system.
std::unique_ptr<Clock> NewSystemClock();

// Days since 1970-01-01 of a calendar date.
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace tresk

#endif  // TRESK_PLATFORM_CLOCK_H_
