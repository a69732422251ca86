/*
 * Checks the sysop's trip to the DOS shell: what the caller is sent before and after, what the
 * local screen shows meanwhile, and how time and carrier are judged on return. The fake shell's
 * whileRunning hook runs while the shell would, so a test can take snapshots there, move the clock
 * or hang up the line. StartedDoor's Run() gives true when the step ended the door and false when
 * it came back normally.
 */
#include "door/drop_to_shell.h"

#include <gtest/gtest.h>

#include <string>

#include "door/input.h"
#include "tests/support/started_door.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

const std::string kWhite = "\x1b[1;37;40m";
const std::string kYellow = "\x1b[1;33;40m";

// The text sent before the shell starts. Tests compare it byte for byte, so the form feed, the
// blank lines and the colour sequence are part of the check.
const std::string kBeforeShell =
    "\f\r\n\r\n\r\n" + kYellow + "Sysop has dropped to DOS.  Please wait...\r\n";
const std::string kAfterShell =
    "\f\r\n\r\n" + kWhite +
    "Sysop has returned from DOS.  Press ENTER to Continue...\r\n \r\n";

// The minutes on row 1, columns 75 to 78.
std::string MinutesShown(StartedDoor& t) { return t.Row(1).substr(74, 4); }

TEST(DropToShellTest, CallerIsToldToWaitAndNothingGoesOutMeanwhile) {
  StartedDoor t;
  std::string sentDuringShell;
  bool suspendedDuringShell = false;
  t.fake.shell.whileRunning = [&] {
    // Copied inside the hook, because the notice must already be out when the shell starts;
    // checking afterwards could not tell early from late.
    sentDuringShell = t.Sent();
    suspendedDuringShell = t.fake.console.suspended();
  };
  EXPECT_FALSE(t.Run(DropToDos));
  EXPECT_EQ(t.fake.shell.runs, 1);
  EXPECT_EQ(sentDuringShell, kBeforeShell);
  EXPECT_EQ(t.Sent(), kBeforeShell + kAfterShell);
  EXPECT_TRUE(suspendedDuringShell);
  EXPECT_FALSE(t.fake.console.suspended());
  // Back with the status lines and an empty window.
  EXPECT_EQ(t.Row(1).substr(0, 14), " The Tresk 4.0");
  EXPECT_EQ(t.Row(24).substr(0, 12), " John Smith ");
}

// One banner layout. The column counts from 1 and is where the banner's leading blank stands.
struct BannerCase {
  const char* name;
  bool remote;
  const char* doorName;
  int column;
};

// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct. It must stay in the namespace of BannerCase.
void PrintTo(const BannerCase& c, std::ostream* out) { *out << c.name; }

class ShellBannerTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(ShellBannerTest, CentredOnRowTwoOfAClearedScreen) {
  const BannerCase& c = GetParam();
  StartedDoor t({.remote = c.remote});
  t.door->doorName = c.doorName;
  std::string row1, row2, row24;
  int typeAttr = 0, exitAttr = 0, lastAttr = 0;
  std::string banner =
      std::string(" Type EXIT to return to ") + c.doorName + " ";
  t.fake.shell.whileRunning = [&] {
    Screen& screen = t.fake.console.screen();
    row1 = t.Row(1);
    row2 = t.Row(2);
    row24 = t.Row(24);
    typeAttr = screen.At(2, c.column + 1).attr;
    // Offset 6 is the E of EXIT: one blank, "Type" and another blank come before it. Offset 1 is
    // the T of "Type".
    exitAttr = screen.At(2, c.column + 6).attr;
    lastAttr = screen.At(2, c.column + static_cast<int>(banner.size()) - 1).attr;
  };
  EXPECT_FALSE(t.Run(DropToDos));
  // With "The Tresk" the banner has 34 characters and starts at column 22, so 21 blanks, 34
  // characters and 25 blanks fill the 80 columns. Without a name it has 25 and starts at column
  // 27.
  EXPECT_EQ(row2, std::string(c.column - 1, ' ') + banner +
                      std::string(81 - c.column - banner.size(), ' '));
  EXPECT_EQ(typeAttr, 0x1E);  // 14 on 1
  EXPECT_EQ(exitAttr, 0x1F);  // 15 on 1
  EXPECT_EQ(lastAttr, 0x1F);
  // The status lines on rows 1 and 24 must be gone while the shell has the screen.
  EXPECT_EQ(row1, std::string(80, ' '));
  EXPECT_EQ(row24, std::string(80, ' '));
  if (!c.remote) {
    EXPECT_EQ(t.Sent(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShellBannerTest,
    ::testing::Values(BannerCase{"RemoteCall", true, "The Tresk", 22},
                      BannerCase{"LocalCall", false, "The Tresk", 22},
                      BannerCase{"NoDoorName", true, "", 27}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DropToShellTest, TheStayIsChargedToTheCaller) {
  StartedDoor t;
  t.fake.shell.whileRunning = [&] { t.fake.clock.Advance(600000); };
  EXPECT_FALSE(t.Run(DropToDos));
  EXPECT_EQ(MinutesShown(t), " 46 ");  // 56 before
  // The end of the door's time is kept in seconds since midnight, 36000 being 10:00:00. It does
  // not move during the stay, so ten minutes in the shell leave 46 of the 56.
  EXPECT_EQ(t.door->time.end, 36000 + 56 * 60);
}

TEST(DropToShellTest, InterruptedPromptGetsFourMinutesAfterTheReturn) {
  StartedDoor t({.timeout = "5"});
  t.Press(Key{0, scan::kF10}, 0.5);
  t.fake.shell.whileRunning = [&] { t.fake.clock.Advance(600000); };
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d, "? "); }));
  // Back at 10:10:00; the prompt times out 240 seconds later.
  EXPECT_EQ(t.fake.clock.Elapsed() / 1000, 841);
  EXPECT_NE(t.Sent().find(kAfterShell), std::string::npos);
}

TEST(DropToShellTest, TimeUsedUpInTheShellEndsTheDoorOnReturn) {
  StartedDoor t({.minutes = "10"});  // the door's time ends at 10:06:00
  t.fake.shell.whileRunning = [&] { t.fake.clock.Advance(600000); };
  EXPECT_TRUE(t.Run(DropToDos));
  // The return at 10:10:00 is past the end, so the caller gets "Out of time." in place of the
  // welcome back.
  EXPECT_EQ(t.Sent(), kBeforeShell + "\f\r\n" + kWhite + "Out of time.\r");
  EXPECT_FALSE(t.fake.console.suspended());
}

TEST(DropToShellTest, HangUpDuringTheStayIsNoticedOnReturn) {
  StartedDoor t;
  t.fake.shell.whileRunning = [&] {
    t.fake.clock.Advance(60000);
    // Set after the clock has moved, so the line drops at 10:01:00, in the middle of the stay.
    // Nothing more is sent, and the log carries that time.
    t.fake.line->hangUpAt = t.fake.clock.Elapsed();
  };
  EXPECT_TRUE(t.Run(DropToDos));
  EXPECT_EQ(t.Sent(), kBeforeShell);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.DoorLog(), " *** Lost Carrier! ***....: 10:01:00\r\n");
}

// The whole call runs here, from the F10 key to the exit, because the entry in door.err is part of
// the check. The console must be taken back even though the shell never ran.
TEST(DropToShellTest, ShellThatCannotStartEndsTheDoorThroughTheErrorExit) {
  TestCall call;
  call.fake.shell.fail = true;
  call.fake.console.Press(Key{0, scan::kF10}, 0);
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.fake.shell.runs, 1);
  EXPECT_FALSE(call.fake.console.suspended());
  EXPECT_NE(call.dir.Read("door.err").find(" * ERROR 7 03-14-1996 at 10:00:00"),
            std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
