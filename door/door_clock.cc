/*
 * Builds door time by adding the days passed since the first reading to the wall clock's time of
 * day, so both second counters go on rising past midnight. Whichever counter is read first fixes
 * the starting day; the text methods read the wall clock directly and do not touch it.
 */
#include "door/door_clock.h"

#include "formats/text.h"

namespace tresk {

double DoorClock::DayOffset(const LocalTime& now) {
  int64_t today = DaysFromCivil(now.year, now.month, now.day);
  if (!started_) {
    started_ = true;
    firstDay_ = today;
  }
  int64_t days = today - firstDay_;
  // A clock set back to an earlier date must not make the time run backwards
  // further than one day's wrap could.
  if (days < 0) days = 0;
  // A first reading at 23:59:50 gives 86390; 15 seconds later, at 00:00:05, the sum is 86400 + 5 =
  // 86405.
  return static_cast<double>(days) * 86400.0;
}

double DoorClock::SecondsOfDay() {
  LocalTime now = clock_.Now();
  return DayOffset(now) + now.hour * 3600.0 + now.minute * 60.0 + now.second;
}

double DoorClock::PreciseSeconds() {
  LocalTime now = clock_.Now();
  return DayOffset(now) + now.hour * 3600.0 + now.minute * 60.0 + now.second +
         now.hundredths / 100.0;
}

std::string DoorClock::DateText() {
  LocalTime now = clock_.Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" +
         std::to_string(now.year);
}

std::string DoorClock::TimeText() {
  LocalTime now = clock_.Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" +
         TwoDigits(now.second);
}

std::string DoorClock::HoursMinutes() {
  LocalTime now = clock_.Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
}

}  // namespace tresk
