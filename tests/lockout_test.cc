/*
 * Checks the lock-out list from both sides: how a caller's name is matched against it, and how F3
 * at the console and choice 4 of the utility add to it. The matching cases call LockOutListNames
 * directly; the others run a whole call or utility session in a temporary directory and compare
 * the files and sent bytes it leaves. Each call has a directory of its own, so a list that has to
 * outlive its call is copied into the next one's.
 */
#include "door/lockout.h"

#include <gtest/gtest.h>

#include <sstream>

#include "door/input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/started_door.h"
#include "tests/support/test_board.h"
#include "utility/utility.h"

namespace tresk::testing {
namespace {

// Callers of this constant put the form feed and its line end in front themselves.
const std::string kNotice =
    "\r\n\r\n" + std::string(78, '-') + "\r\n\r\n" +
    "                  You have been locked out of this door.\r\n\r\n" +
    std::string(78, '-') + "\r\n";

// Letter case is all that is forgiven: a trailing space or a shorter name spoils the match. An
// empty line counts as a line and matches an empty name, while an empty list has no line to match.
TEST(LockOutListTest, WholeLinesMatchTheNameInAnyCase) {
  struct Case {
    const char* list;
    const char* name;
    bool locked;
  } cases[] = {
      {"someone\r\njohn smith\r\n", "John Smith", true},
      {"JOHN SMITH \r\n", "John Smith", false},
      {"JOHN\r\n", "John Smith", false},
      {"\r\n", "", true},
      {"", "", false},
      {"john smith", "John Smith", true},  // last line without its end
      {"ann\x1a\r\njohn smith\r\n", "John Smith", false},  // after a Ctrl-Z
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LockOutListNames(c.list, c.name), c.locked) << c.list;
  }
}

TEST(LockOutCheckTest, AListedCallerIsTurnedAwayAndLogged) {
  for (bool listed : {true, false}) {
    TestCall call;
    call.drop.graphics = "NG";
    call.drop.name = "John Smith";
    call.dir.Write("LOCKOUT.LST",
                   listed ? "someone\r\njohn smith\r\n" : "someone\r\n");
    call.Run();
    std::string lockLog = call.dir.Read("lockout.log");
    if (listed) {
      // The whole output is compared, so nothing may follow the notice, not even the line about
      // returning to the board.
      EXPECT_EQ(call.Sent(), "\f\r\n" + kNotice);
      EXPECT_EQ(lockLog, std::string(75, '-') +
                             "\r\n * John Smith - Previously locked out of "
                             "door...\r\n"
                             " * Lock out message sent..: 10:00:00\r\n");
      EXPECT_EQ(call.dir.Read("door.log"), "");
      // Lowering DTR would make a modem hang up.
      EXPECT_TRUE(call.fake.line->dtrRaised);
    } else {
      EXPECT_EQ(lockLog, "");
      EXPECT_NE(call.dir.Read("door.log"), "");
    }
  }
}

// A run started with LOCAL goes by the name Local Test Mode, so that name in the list turns it
// away.
TEST(LockOutCheckTest, LocalTestRunIsCheckedToo) {
  TestCall call;
  call.dir.Write("LOCKOUT.LST", "LOCAL TEST MODE\r\n");
  call.Run({"LOCAL"});
  EXPECT_NE(call.dir.Read("lockout.log").find(
                " * Local Test Mode - Previously locked out of door..."),
            std::string::npos);
  EXPECT_EQ(call.dir.Read("door.log"), "");
}

TEST(LockOutNowTest, F3ListsTheCallerAndTheNextCallIsTurnedAway) {
  TestCall first;
  first.drop.graphics = "NG";
  first.drop.name = "Mixed Case";
  first.fake.console.Press(Key{0, scan::kF3});
  first.Run();
  EXPECT_EQ(first.dir.Read("LOCKOUT.LST"), "Mixed Case\r\n");
  std::string log = first.dir.Read("door.log");
  EXPECT_NE(log.find(" * User Locked out Online.: 10:00:00\r\n"),
            std::string::npos);
  EXPECT_NE(first.Sent().find("\f\r\n" + kNotice), std::string::npos);

  // The list F3 wrote is the one the next call reads.
  TestCall second;
  // Capitals here, mixed case in the list: the match must bridge the two.
  second.drop.name = "MIXED CASE";
  second.dir.Write("LOCKOUT.LST", first.dir.Read("LOCKOUT.LST"));
  second.Run();
  EXPECT_NE(second.dir.Read("lockout.log"), "");
}

TEST(LockOutNowTest, F3GoesToTheLogDirectory) {
  StartedDoor t;
  t.door->node.config.logDir = "logs/";
  // Puts the directory in place before the door writes to it.
  t.dir.Write("logs/.keep", "");
  t.Press(Key{0, scan::kF3});
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  EXPECT_EQ(t.dir.Read("logs/lockout.lst"), "John Smith\r\n");
  EXPECT_FALSE(t.dir.Exists("LOCKOUT.LST"));
}

TEST(LockOutNowTest, F3DoesNothingInALocalTestRun) {
  StartedDoor t({.remote = false});
  t.Press(Key{0, scan::kF3});
  t.Press(Key{13, 0}, 1);
  // False means ReadLine came back, here on the Enter; in the remote call above F3 ended the call
  // inside it and Run gave true.
  EXPECT_FALSE(t.Run([](Door& d) { ReadLine(d); }));
  EXPECT_FALSE(t.dir.Exists("lockout.lst"));
}

// The list after the sysop's [4] in the utility adds `name`.
std::string AddedByUtility(const std::string& list, const std::string& name) {
  TempDir dir;
  dir.Write("LOCKOUT.LST", list);
  // The whole session in advance: the choice, the name, then q so that the utility ends.
  std::istringstream in("4\n" + name + "\nq\n");
  std::ostringstream out, err;
  FakeShell shell;
  UtilityIo io{in, out, err, false, false, shell};
  EXPECT_EQ(RunUtility(io, dir.path(), {}), 0) << err.str();
  return dir.Read("LOCKOUT.LST");
}

// The list after F3 locks out the caller `name`.
std::string AddedByF3(const std::string& list, const std::string& name) {
  // The list is also checked when this call starts, so `name` must not be on it yet or the caller
  // is turned away.
  TestCall call;
  call.drop.name = name;
  call.dir.Write("LOCKOUT.LST", list);
  call.fake.console.Press(Key{0, scan::kF3});
  call.Run();
  return call.dir.Read("LOCKOUT.LST");
}

// A sysop's editor leaves the last name without a line end, or ends the
// file with a Ctrl-Z: a name added after it is a line of its own, and the
// old last name still locks its caller out.
TEST(LockOutNowTest, NamesAddedAfterAnUnendedOrCtrlZEndedListStandAlone) {
  struct Case {
    const char* list;
    const char* f3;       // the list after F3 adds "John Caller"
    const char* utility;  // after [4] adds "joe caller"
  } cases[] = {
      {"Ann", "Ann\r\nJohn Caller\r\n", "Ann\r\nJOE CALLER\r\n"},
      {"Ann\x1a", "Ann\r\nJohn Caller\r\n", "Ann\r\nJOE CALLER\r\n"},
      {"Ann\r\n\x1a", "Ann\r\nJohn Caller\r\n", "Ann\r\nJOE CALLER\r\n"},
      {"Ann\r", "Ann\r\nJohn Caller\r\n", "Ann\r\nJOE CALLER\r\n"},
      {"Ann\r\n", "Ann\r\nJohn Caller\r\n", "Ann\r\nJOE CALLER\r\n"},
  };
  // All five lists must come out alike. For "Ann\x1a" the Ctrl-Z goes and a line end follows Ann;
  // left in place, it would hide the new name from the match. F3 keeps the caller's own case,
  // while the utility stores capitals.
  for (const Case& c : cases) {
    std::string f3 = AddedByF3(c.list, "John Caller");
    EXPECT_EQ(f3, c.f3) << c.list;
    EXPECT_TRUE(LockOutListNames(f3, "John Caller")) << c.list;
    EXPECT_TRUE(LockOutListNames(f3, "ANN")) << c.list;
    std::string utility = AddedByUtility(c.list, "joe caller");
    EXPECT_EQ(utility, c.utility) << c.list;
    EXPECT_TRUE(LockOutListNames(utility, "Joe Caller")) << c.list;
    EXPECT_TRUE(LockOutListNames(utility, "Ann")) << c.list;
  }
  // An empty list gets no line end in front of its first name.
  EXPECT_EQ(AddedByUtility("", "joe"), "JOE\r\n");
}

}  // namespace
}  // namespace tresk::testing
