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

// The seconds of the day as the door reckons them. Within one run they never
// fall back at midnight: the first reading fixes the day, and each day passed
// since then adds 86 400, so limits and delays hold across midnight.
class DoorClock {
 public:
  explicit DoorClock(Clock& clock) : clock_(clock) {}

  // Whole seconds since the midnight of the run's first day.
  double SecondsOfDay();
  // The same with hundredths.
  double PreciseSeconds();

  std::string DateText();       // "MM-DD-YYYY"
  std::string TimeText();       // "HH:MM:SS"
  std::string HoursMinutes();   // "HH:MM"

  Clock& clock() { return clock_; }

 private:
  double DayOffset(const LocalTime& now);

  Clock& clock_;
  bool started_ = false;
  int64_t firstDay_ = 0;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_CLOCK_H_
