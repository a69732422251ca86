/*
 * Runs the door's clock, its delay and the keyboard timeout across midnight on fake time. The fake
 * clock starts at a chosen moment and moves when a test advances it or the door waits on it, so
 * hours pass at once and elapsed times compare exactly. DoorClock turns that time into a count of
 * seconds, which the delay and the timeout work from.
 */
#include <gtest/gtest.h>

#include "door/delay.h"
#include "door/input.h"
#include "platform/clock.h"
#include "tests/support/fake_platform.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

LocalTime At(int hour, int minute, int second, int hundredths = 0) {
  LocalTime t = MorningOfTest();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

// One second past midnight reads 86401, not 1, so a later reading minus an earlier one stays
// right. The texts do roll over to the new day.
TEST(DoorClockTest, SecondsKeepCountingPastMidnight) {
  FakePlatform fake(At(23, 59, 58));
  DoorClock clock(fake.clock);
  EXPECT_EQ(clock.SecondsOfDay(), 86398);
  fake.clock.Advance(3000);
  EXPECT_EQ(clock.SecondsOfDay(), 86401);
  EXPECT_EQ(clock.DateText(), "03-15-1996");
  EXPECT_EQ(clock.TimeText(), "00:00:01");
  // Across a month and a year end too.
  LocalTime newYear = At(23, 0, 0);
  newYear.month = 12;
  newYear.day = 31;
  FakePlatform later(newYear);
  DoorClock yearClock(later.clock);
  // This reading is thrown away: it lets the clock see 31 December before the date changes. 23:00
  // plus two hours is then 86400 + 3600.
  yearClock.SecondsOfDay();
  later.clock.Advance(2 * 3600 * 1000);
  EXPECT_EQ(yearClock.SecondsOfDay(), 86400 + 3600);
  EXPECT_EQ(yearClock.DateText(), "01-01-1997");
}

// Starting at 23:59:59.50, two seconds must last a full 2000 ms, not end early at a whole second.
// Zero and negative counts return true without waiting.
TEST(DelayTest, WaitsTheSecondsAcrossMidnight) {
  struct Case {
    LocalTime start;
    int seconds;
    int64_t elapsed;
  } cases[] = {
      {At(23, 59, 59, 50), 2, 2000},
      {At(23, 59, 58), 2, 2000},
      {At(10, 0, 0), 0, 0},
      {At(10, 0, 0), -3, 0},
      {At(10, 0, 0, 99), 8, 8000},
  };
  for (const Case& c : cases) {
    FakePlatform fake(c.start);
    DoorClock clock(fake.clock);
    EXPECT_TRUE(DelaySeconds(clock, fake.waiter, c.seconds));
    EXPECT_EQ(fake.clock.Elapsed(), c.elapsed) << c.seconds;
  }
}

TEST(DoorClockTest, ACallAcrossMidnightStillTimesOut) {
  StartedDoorOptions options{.timeout = "2"};
  StartedDoor t(options);
  // Move the call to just before midnight.
  t.fake.clock.Advance((13 * 3600 + 59 * 60) * 1000);
  // The call's own limit has to lie beyond the keyboard timeout, or it could end the call first:
  // 86340 + 3600 is 89940, and the timeout comes at 86461.
  t.door->time.end = t.door->time.clock.SecondsOfDay() + 3600;
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  // 23:59:00 plus two minutes and a second.
  EXPECT_EQ(t.DoorLog(), " * Keyboard timeout at....: 00:01:01\r\n");
}

}  // namespace
}  // namespace tresk::testing
