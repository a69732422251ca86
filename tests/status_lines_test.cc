/*
 * Checks the sysop's two status rows on the fake console, and that drawing them sends the caller
 * none of their text. The tests script keys and typed bytes at given seconds, run a step on a
 * started door, then compare screen cells, sent bytes and the fake clock. Row numbers count from 1
 * but substr offsets from 0, so offset 74 is column 75. The expected minutes are whole ones,
 * rounded down.
 */
#include "door/status_lines.h"

#include <gtest/gtest.h>

#include "door/hot_keys.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

TEST(StatusLinesTest, MainVariantRowsOneAndTwentyFour) {
  StartedDoor t({.minutes = "99"});  // 95 minutes of door time
  t.Run([](Door& d) { NewScreen(d, StatusLine::kMain); });
  std::string row1 = t.Row(1);
    EXPECT_EQ(row1.substr(0, 41), " The Tresk 4.0           Date: 03-14-1996");
  EXPECT_EQ(row1.substr(47, 11), "Time: 10:00");
  EXPECT_EQ(row1.substr(60, 14), "Time Remining:");
  // Six characters from offset 74 reach column 80, so the padding after the number is checked too.
  EXPECT_EQ(row1.substr(74, 6), " 95   ");
  std::string row24 = t.Row(24);
  EXPECT_EQ(row24.substr(0, 30), " John Smith on at 2400 Baud   ");
  EXPECT_EQ(row24.substr(39, 40), HotKeyHelp());
  EXPECT_EQ(HotKeyHelp().size(), 40u);
  // The status colours fill all 80 columns of both rows.
  for (int column : {1, 60, 80}) {
    // Bright white (15) in the low four bits on blue (1) above them gives 31.
    EXPECT_EQ(t.fake.console.screen().At(1, column).attr, 15 | (1 << 4));
    EXPECT_EQ(t.fake.console.screen().At(24, column).attr, 15 | (1 << 4));
  }
  EXPECT_EQ(t.Row(25), std::string(80, ' '));
  EXPECT_EQ(t.Sent(), "\f\r\n");  // nothing of it goes to the caller
}

TEST(StatusLinesTest, CombinationAndBoxVariants) {
  StartedDoor t;
  t.Run([](Door& d) {
    // Numbers are shown without padding, while the box combination further down is a string and
    // keeps its leading zeros.
    d.sysop.statusCombination = {12, 7, 99};
    NewScreen(d, StatusLine::kCombination);
  });
  EXPECT_EQ(t.Row(1).substr(0, 46),
            " Combination: [12] [7] [99] Date: 03-14-1996  ");
  // A second step on the same door: the new variant has to replace the first one's row 1.
  t.Run([](Door& d) {
    d.sysop.statusBoxNumber = 7;
    d.sysop.statusBoxCombination = "0042";
    NewScreen(d, StatusLine::kBox);
  });
  EXPECT_EQ(t.Row(1).substr(0, 42), " Box Number..:  7      Combination..: 0042");
  // Row 24 is the same under every first line.
  EXPECT_EQ(t.Row(24).substr(0, 30), " John Smith on at 2400 Baud   ");
  EXPECT_EQ(t.Row(24).substr(39, 40), HotKeyHelp());
}

TEST(StatusLinesTest, LocalRunRowTwentyFour) {
  StartedDoor t({.remote = false});
  t.Run([](Door& d) { NewScreen(d, StatusLine::kMain); });
  EXPECT_EQ(t.Row(24).substr(0, 30), " Local Test Mode on at 0 Baud ");
  EXPECT_EQ(t.Row(1).substr(74, 3), " 91");
}

TEST(StatusLinesTest, MinutesAndClockRefreshOnceAMinute) {
  StartedDoor t({.minutes = "64"});  // 60 minutes of door time
  // Enter comes after 125 seconds: the clock reads 10:02:05 and 57 minutes 55 seconds remain,
  // shown as 57. ReadLine waits until then, and the rows must be refreshed during that wait.
  t.Type("\r", 125);
  t.Run([](Door& d) {
    NewScreen(d, StatusLine::kMain);
    ReadLine(d);
  });
  EXPECT_EQ(t.Row(1).substr(53, 5), "10:02");
  EXPECT_EQ(t.Row(1).substr(74, 4), " 57 ");
}

TEST(StatusLinesTest, TimeKeysMoveTheEndAndShowAtOnce) {
  StartedDoor t({.minutes = "64"});
  // Five presses add five minutes to the 60. Less the second or two gone by, that is under 65 and
  // shows as 64, long before the next minute's refresh.
  for (int i = 0; i < 5; ++i) t.Press(Key{0, scan::kUp}, 1);
  t.Press(Key{13, 0}, 2);
  t.Run([](Door& d) {
    NewScreen(d, StatusLine::kMain);
    ReadLine(d);
  });
  EXPECT_EQ(t.Row(1).substr(74, 4), " 64 ");
}

TEST(StatusLinesTest, TakingMinutesEndsTheCallOutOfTime) {
  StartedDoor t({.graphics = "M", .minutes = "10"});  // 6 minutes left
  // All six presses fall at one second, so the call has to end there, at 1000 ms, though no Enter
  // ever comes.
  for (int i = 0; i < 6; ++i) t.Press(Key{0, scan::kDown}, 1);
  EXPECT_TRUE(t.Run([](Door& d) {
    NewScreen(d, StatusLine::kMain);
    ReadLine(d);
  }));
  EXPECT_EQ(t.Sent(), "\f\r\nOut of time.\r");
  EXPECT_EQ(t.fake.clock.Elapsed(), 1000);
}

TEST(StatusLinesTest, OutOfTimeAfterTheLastMinute) {
  StartedDoor t({.graphics = "G", .minutes = "5"});  // 1 minute of door time
  EXPECT_TRUE(t.Run([&t](Door& d) {
    PrintLine(d, "a");           // still in time
    // One second leaves 59, less than a whole minute. The line being printed still goes out before
    // the message ends the call.
    t.fake.clock.Advance(1000);
    PrintLine(d, "b");
  }));
  EXPECT_EQ(t.Sent(), "a\r\nb\r\n\x1b[1;37;40mOut of time.\r");
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.DoorLog(), "");
}

}  // namespace
}  // namespace tresk::testing
