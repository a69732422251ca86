#ifndef TRESK_DOOR_DOOR_CLOCK_H_
#define TRESK_DOOR_DOOR_CLOCK_H_

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tresk {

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

  std::string DateText();      // "MM-DD-YYYY"
  std::string TimeText();      // "HH:MM:SS"
  std::string HoursMinutes();  // "HH:MM"

  Clock& clock() { return clock_; }

 private:
  double DayOffset(const LocalTime& now);

  Clock& clock_;
  bool started_ = false;
  int64_t firstDay_ = 0;
};

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_CLOCK_H_
