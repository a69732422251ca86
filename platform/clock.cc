/*
 * Reads the system's local time in hundredths of a second, and turns calendar dates into day
 * numbers by arithmetic alone, without a time zone.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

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
    // A leap second can come as 60; it is held at 59.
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
  // Division truncates toward zero, so negative years are shifted first: year -1 belongs to era
  // -1.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Months count from March (0) to February (11), which puts the leap day last in the year.
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

}  // namespace tresk
