#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

#include "common/text.h"

namespace tresk {

namespace {

class SystemClock final : public Clock {
 public:
  LocalTime Now() override {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    LocalTime now;
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    now.hundredths = static_cast<int>(tv.tv_usec / 10000);
    return now;
  }
};

}  // namespace

std::unique_ptr<Clock> NewSystemClock() {
  return std::make_unique<SystemClock>();
}

int64_t DaysFromCivil(int year, int month, int day) {
  // Days from a date of the proleptic Gregorian calendar, in 400-year eras.
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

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
  return static_cast<double>(days) * 86400.0;
}

double DoorClock::SecondsOfDay() {
  LocalTime now = clock_.Now();
  return DayOffset(now) + now.hour * 3600.0 + now.minute * 60.0 + now.second;
}

double DoorClock::PreciseSeconds() {
  LocalTime now = clock_.Now();
  return DayOffset(now) + now.hour * 3600.0 + now.minute * 60.0 +
         now.second + now.hundredths / 100.0;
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
