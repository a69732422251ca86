/*
 * Runs door calls against a fake platform and a temporary board directory and checks how start-up
 * goes. A test sets the command tail, the drop file, DOOR.CFG or LOCKOUT.LST through a TestCall,
 * often queues a key, runs the door, and then reads back the screens, the bytes sent, the line
 * opened, door.log and door.err. Settings in call.config and call.drop have to be made before
 * Run() or WriteBoard(), which put the board's files in place. Failures are told apart by the
 * number in door.err, because the door returns 0 for them as well.
 */
#include <gtest/gtest.h>

#include "door/startup.h"
#include "game/game_start.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

const std::string kErrorLine = " * ERROR ";

// The DOS error number of the door.err entry, or 0 when there is none.
int ErrorNumber(const TempDir& dir, const std::string& name = "door.err") {
  std::string log = dir.Read(name);
  size_t at = log.find(kErrorLine);
  if (at == std::string::npos) return 0;
  // stoi stops at the first character that is not part of the number, so " * ERROR 53 03-14-1996"
  // gives 53. With several entries in the log the first one counts.
  return std::stoi(log.substr(at + kErrorLine.size()));
}

// Searches the frames the fake console has recorded, so a notice that was cleared again later
// still counts. The text must lie within one row, as rows are searched one at a time.
bool ScreenShowed(TestCall& call, const std::string& text) {
  for (const Screen& frame : call.fake.console.frames()) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (frame.RowText(row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

// Arguments are joined with one blank; blanks in front go, blanks at the end stay. The kept blank
// is why "LOCAL " does not count as LOCAL in the next test.
TEST(CommandTailTest, JoinsSkipsLeadingBlanksAndUpperCases) {
  EXPECT_EQ(CommandTail({}), "");
  EXPECT_EQ(CommandTail({"local"}), "LOCAL");
  EXPECT_EQ(CommandTail({"  local"}), "LOCAL");
  EXPECT_EQ(CommandTail({"LOCAL", "x"}), "LOCAL X");
  EXPECT_EQ(CommandTail({"LOCAL "}), "LOCAL ");
}

TEST(StartUpTest, OnlyAnExactLocalTailSkipsTheDropFile) {
  struct Case {
    std::vector<std::string> args;
    bool local;
  } cases[] = {{{"local"}, true},
               {{"  LOCAL"}, true},
               {{"LOCAL "}, false},
               {{"LOCAL", "NOW"}, false},
               {{}, false}};
  for (const Case& c : cases) {
    TestCall call;
    // With no DOOR.SYS on the board, the notice tells which way the door went: a local run never
    // misses the file, any other tail reports it.
    call.writeDoorSys = false;
    call.fake.console.Press(Key{0, scan::kF2});
    EXPECT_EQ(call.Run(c.args), 0);
    bool notice = ScreenShowed(call, "DOOR.SYS File Not Found!");
    EXPECT_EQ(notice, !c.local) << CommandTail(c.args);
    if (c.local) {
      EXPECT_TRUE(ScreenShowed(call, " Local Test Mode on at 0 Baud "));
      EXPECT_TRUE(ScreenShowed(call, "Time Remining: 91 "));
    } else {
      // The fake clock counts milliseconds, so the notice takes 8 seconds of door time and no real
      // waiting.
      EXPECT_EQ(call.fake.clock.Elapsed(), 8000);
      EXPECT_TRUE(ScreenShowed(call, "Example: TRESK40 LOCAL"));
      EXPECT_EQ(call.dir.Read("door.log"), "");
      EXPECT_EQ(call.dir.Read("door.err"), "");
      // The door gives up before it asks for a line, and neither log gets an entry.
      EXPECT_EQ(call.fake.lines.opens, 0);
    }
  }
}

// Each case spoils one file or the port and expects its own number in door.err, an exit value of
// 0, an empty door.log and nothing sent to the caller. Writing "LOCKOUT.LST/x" makes LOCKOUT.LST a
// directory, so the name exists but cannot be read as a file: 75, where a missing list gives 53.
// The port name is matched by case, so "com1:" is refused with 68.
TEST(StartUpTest, BadFilesEndThroughTheFailureExit) {
  struct Case {
    const char* what;
    std::function<void(TestCall&)> setUp;
    int number;
  } cases[] = {
      {"no DOOR.CFG", [](TestCall& c) { c.dir.Write("x", ""); }, 53},
      {"short DOOR.CFG",
       [](TestCall& c) { c.dir.Write("DOOR.CFG", "a\r\nb\r\nc\r\n"); }, 62},
      {"short DOOR.SYS",
       [](TestCall& c) { c.dir.Write("DOOR.SYS", DoorSysText(c.drop, 30)); },
       62},
      {"no LOCKOUT.LST", [](TestCall& c) { c.dir.Write("LOCKOUT.LST/x", ""); },
       75},
      {"port in small letters", [](TestCall& c) { c.drop.port = "com1:"; }, 68},
  };
  for (const Case& c : cases) {
    TestCall call;
    // Has to run before the board is written: what it puts in the directory stays, and a changed
    // drop.port goes into DOOR.SYS.
    c.setUp(call);
    if (std::string(c.what) == "no DOOR.CFG") {
      // Write the rest of the board but leave DOOR.CFG out.
      call.WriteBoard();
      std::remove(call.dir.File("DOOR.CFG").c_str());
      // RunDoor is called directly because call.Run() would write the board again and bring
      // DOOR.CFG back.
      EXPECT_EQ(RunDoor(call.fake.platform, {}, tresk::GameStart), 0);
    } else {
      EXPECT_EQ(call.Run(), 0);
    }
    EXPECT_EQ(ErrorNumber(call.dir), c.number) << c.what;
    EXPECT_EQ(call.dir.Read("door.log"), "") << c.what;
    EXPECT_EQ(call.Sent(), "") << c.what;
  }
}

// Whether the reason may reach the caller is asked with whether the line
// was known: not while the call failed before opening it (the drop file),
// but in a local run, a COM0 call, or once the line is open. Held back, it
// goes nowhere; door.err has its entry either way.
TEST(StartUpTest, AReasonIsHeldBackWhereItMayReachTheCaller) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(TestCall&)> setUp;
    bool lineKnown;
  } cases[] = {
      {"short DOOR.SYS",
       {},
       [](TestCall& c) { c.dir.Write("DOOR.SYS", DoorSysText(c.drop, 30)); },
       false},
      {"LOCAL, short DOOR.CFG",
       {"LOCAL"},
       [](TestCall& c) { c.dir.Write("DOOR.CFG", "a\r\nb\r\nc\r\n"); },
       true},
      {"COM0, no LOCKOUT.LST",
       {},
       [](TestCall& c) {
         c.drop.port = "COM0:";
         c.dir.Write("LOCKOUT.LST/x", "");
       },
       true},
      {"COM1, no LOCKOUT.LST",
       {},
       [](TestCall& c) { c.dir.Write("LOCKOUT.LST/x", ""); },
       true},
  };
  for (const Case& c : cases) {
    TestCall call;
    c.setUp(call);
    std::vector<bool> asked;
    std::string reason;
    // Both callbacks capture locals by reference, so those locals must live until Run() has
    // returned.
    call.options.reportReason = [&](const std::string& r) { reason = r; };
    // Held back exactly when the line is not known.
    call.options.reasonMayReachCaller = [&](const std::vector<FileIdentity>&,
                                            bool lineKnown) {
      asked.push_back(lineKnown);
      // Returning true means the reason may reach the caller and is withheld. For the short
      // DOOR.SYS the line is not known, the answer is true and reason stays empty; in the other
      // cases it is filled.
      return !lineKnown;
    };
    EXPECT_EQ(call.Run(c.args), 0);
    // Comparing with a vector of one element also checks that the question is asked exactly once
    // per failed call.
    EXPECT_EQ(asked, std::vector<bool>{c.lineKnown}) << c.what;
    EXPECT_EQ(reason.empty(), !c.lineKnown) << c.what << ": " << reason;
    EXPECT_NE(ErrorNumber(call.dir), 0) << c.what;
  }
}

TEST(StartUpTest, MissingLockOutListIsFileNotFound) {
  TestCall call;
  call.WriteBoard();
  std::remove(call.dir.File("LOCKOUT.LST").c_str());
  RunDoor(call.fake.platform, {}, tresk::GameStart);
  EXPECT_EQ(ErrorNumber(call.dir), 53);
  EXPECT_EQ(call.dir.Read("door.log"), "");
}

// DOOR.CFG is read before the port is looked at, so its log directory is already in force when
// COM9: fails. Writing logs/keep creates that directory, and the DOS separator in "logs\\" has to
// lead to it.
TEST(StartUpTest, DoorErrGoesToTheLogDirectory) {
  TestCall call;
  call.config.logDir = "logs\\";
  call.dir.Write("logs/keep", "");
  call.drop.port = "COM9:";
  call.Run();
  EXPECT_EQ(ErrorNumber(call.dir, "logs/door.err"), 68);
}

TEST(StartUpTest, AShortConfigReportsToTheLogDirectoryItNamed) {
  TestCall call;
  call.dir.Write("logs/.keep", "");
  call.dir.Write("DOOR.CFG", "\r\nBoard\r\n\r\n\r\nNO\r\n15\r\n1\r\nlogs/\r\n");
  call.Run();
  EXPECT_EQ(ErrorNumber(call.dir, "logs/door.err"), 62);
  EXPECT_FALSE(call.dir.Exists("door.err"));
}

// "NO" in either case means the port is not locked and the caller's 2400 is used; any other text
// here, such as 19200, is itself the speed. The line is opened with the bare port number "1".
TEST(StartUpTest, LineSpeedIsLockedOrTheCallers) {
  struct Case {
    const char* locked;
    const char* opened;
  } cases[] = {{"NO", "2400"}, {"no", "2400"}, {"19200", "19200"}};
  for (const Case& c : cases) {
    TestCall call;
    call.config.lockedSpeed = c.locked;
    call.fake.console.Press(Key{0, scan::kF2});
    call.Run();
    EXPECT_EQ(call.fake.line->port, "1");
    EXPECT_EQ(call.fake.line->speed, c.opened) << c.locked;
  }
}

TEST(StartUpTest, GraphicsTextChoosesAnsiOrPlain) {
  struct Case {
    const char* graphics;
    bool ansi;
  } cases[] = {
      {"GR", true}, {"gr", true}, {"NG", false}, {"", false}, {"XX", false}};
  for (const Case& c : cases) {
    TestCall call;
    call.drop.graphics = c.graphics;
    call.Run();
    // An escape byte among the bytes sent is taken as the sign of ANSI. Unknown or empty graphics
    // text falls back to plain.
    EXPECT_EQ(call.Sent().find('\x1b') != std::string::npos, c.ansi)
        << c.graphics;
  }
}

// COM0: still uses the drop file, so the caller's name and speed are shown although no line is
// opened. A LOCAL run shows "Local Test Mode" and 0 Baud instead.
TEST(StartUpTest, ComZeroRunsWithoutALine) {
  TestCall call;
  call.drop.port = "COM0:";
  call.fake.console.Press(Key{0, scan::kF2});
  call.Run();
  EXPECT_EQ(call.fake.lines.opens, 0);
  EXPECT_EQ(call.Sent(), "");
  EXPECT_TRUE(ScreenShowed(call, " John Smith on at 2400 Baud "));
}

TEST(StartUpTest, ConsoleIsChosenForTheKindOfCallBeforeItIsDrawn) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* port;  // nullptr: no drop file
    bool remote;
  } cases[] = {
      {"LOCAL", {"LOCAL"}, nullptr, false},
      // Perhaps a caller whose host wrote none: a host's terminal is not
      // taken for its notice.
      {"no drop file", {}, nullptr, true},
      {"COM0", {}, "COM0:", false},
      {"COM1", {}, "COM1:", true},
      {"COM2", {}, "COM2:", true},
      {"unknown port", {}, "COM9:", true},
  };
  for (const Case& c : cases) {
    TestCall call;
    if (c.port != nullptr) {
      call.drop.port = c.port;
    } else {
      call.writeDoorSys = false;
    }
    call.fake.console.Press(Key{0, scan::kF2});
    call.WriteBoard();
    std::vector<bool> choices;
    // Starts at -1 so that a callback that was never called cannot pass for one called before the
    // first flush, which records 0.
    int flushesBefore = -1;
    EXPECT_EQ(RunDoor(call.fake.platform, c.args, GameStart,
                      [&](bool remoteCall, const CallerSession&) {
                        choices.push_back(remoteCall);
                        flushesBefore = call.fake.console.flushes();
                      }),
              0);
    EXPECT_EQ(choices, std::vector<bool>{c.remote}) << c.what;
    EXPECT_EQ(flushesBefore, 0) << c.what;
    EXPECT_GT(call.fake.console.flushes(), 0) << c.what;
  }
}

TEST(StartUpTest, TimeBudgetLeavesFourMinutesToTheBoard) {
  TestCall call;
  // The blanks around the number must not spoil it: 60 minus the board's 4 minutes leaves 56.
  call.drop.minutes = " 60 ";
  call.fake.console.Press(Key{0, scan::kF2});
  call.Run();
  // 60 minutes at 10:00:00 end the door's time at 10:56:00.
  EXPECT_TRUE(ScreenShowed(call, "Time Remining: 56 "));
}

TEST(StartUpTest, HugeAndBinaryDropFilesAreHandled) {
  TestCall call;
  std::string drop = DoorSysText(call.drop);
  // Puts 10 MiB in front of the name, making one enormous line in the drop file.
  drop.insert(drop.find("John Smith"), std::string(10 << 20, 'N'));
  // The length 7 is given because the text starts with a zero byte, which would otherwise end it
  // at once. The rest includes an escape sequence and a bell, and the call must still end without
  // an entry in door.err.
  drop.insert(drop.find("x\r\n"), std::string("\0\xff\x1b[2J\x07", 7));
  call.dir.Write("DOOR.SYS", drop);
  call.fake.console.Press(Key{0, scan::kF2});
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.dir.Read("door.err"), "");
}

}  // namespace
}  // namespace tresk::testing
