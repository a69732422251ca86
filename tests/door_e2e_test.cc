// The built door on pseudo-terminals, as a BBS runs it.

#include <termios.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once

// Each test gets its own copy of the sample board and two pseudo-terminals, one as the caller's
// line and one as the sysop's console. The drop file has to be written before StartCall, since the
// door runs from then on. The Process is a local of the test, so it is gone before the directory
// and terminals it uses.
class DoorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board"); }

  void WriteDropFile(const std::string& graphics) {
    DropFile drop;
    drop.graphics = graphics;
    dir.Write("DOOR.SYS", DoorSysText(drop));
  }

  // The extra arguments follow the program's path. The door learns of both terminals by path
  // through its environment, not by inherited descriptors.
  std::unique_ptr<Process> StartCall(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Process>(
        argv, dir.path(),
        std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                           {"TRESK_CONSOLE", console.path()},
                                           {"SHELL", ""}});
  }

  TempDir dir;
  Pty line;
  Pty console;
};

// A local game belongs on the console alone, so the caller's line must still be silent at the end.
TEST_F(DoorEndToEnd, LocalGameOnTheConsoleTerminal) {
  auto door = StartCall({"LOCAL"});
  bool found = false;
  console.ReadUntil("Quit to Board", kPatience, &found);
  ASSERT_TRUE(found) << console.all();
  EXPECT_TRUE(console.Raw());
  EXPECT_NE(console.all().find("The Tresk 4.0"), std::string::npos);
  console.Write("q\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_FALSE(console.Raw());  // the console's settings are back
  EXPECT_EQ(line.Drain(50), "");
}

TEST_F(DoorEndToEnd, RemoteCallInAnsiAndPlain) {
  for (const char* graphics : {"GR", "NG"}) {
    // A fresh terminal for each pass keeps the first call's output out of the second's, so seen[0]
    // below is the first byte of this very call.
    Pty callerLine;
    DropFile drop;
    drop.graphics = graphics;
    dir.Write("DOOR.SYS", DoorSysText(drop));
    Process door({TRESK40_PATH}, dir.path(),
                 {{"TRESK_COM1", callerLine.path()}, {"TRESK_CONSOLE", "none"}});
    bool found = false;
    callerLine.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << callerLine.all();
    EXPECT_TRUE(callerLine.Raw());
    callerLine.Write("Q\r");
    // Waits for the end of the goodbye, so that the checks on the collected text see the whole
    // call.
    callerLine.ReadUntil(". . . .\r\n", kPatience, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(door.Wait(kPatience), 0);
    const std::string& seen = callerLine.all();
    EXPECT_EQ(seen[0], '\f');
    // Escape codes must appear for "GR" and be absent for "NG"; the first letter tells the two
    // apart.
    EXPECT_EQ(seen.find('\x1b') != std::string::npos, graphics[0] == 'G')
        << graphics;
    // Raw both ways: no LF turned into CR LF, no echo of the caller's Q.
    EXPECT_EQ(seen.find("\r\r\n"), std::string::npos);
    EXPECT_FALSE(callerLine.Raw());  // restored at exit
    EXPECT_NE(dir.Read("door.log").find(" * Normal door exit.......: "),
              std::string::npos);
  }
}

// Closing the master side hangs up the terminal the door has open. The door must take that as a
// lost caller: log it and still exit with 0.
TEST_F(DoorEndToEnd, ClosingTheCallersEndIsCarrierLost) {
  WriteDropFile("GR");
  auto door = StartCall();
  bool found = false;
  line.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found);
  line.CloseMaster();
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.log").find(" *** Lost Carrier! ***....: "),
            std::string::npos);
}

TEST_F(DoorEndToEnd, ConsoleF2AndUpArriveAsXtermSequences) {
  WriteDropFile("GR");
  auto door = StartCall();
  bool found = false;
  line.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found);
  // Two minutes more: the redrawn menu tells the caller.
  std::string before = line.all();
  // The number stands between the last white colour code and " Min Remaining". For "57 Min
  // Remaining" stoi reads 57 and stops at the space. A colour code between number and words would
  // make it throw.
  size_t at = before.find(" Min Remaining");
  ASSERT_NE(at, std::string::npos);
  const std::string white = "\x1b[1;37;40m";
  int minutes = std::stoi(before.substr(before.rfind(white, at) + white.size()));
  // The Up key in both forms an xterm sends, normal and application cursor mode. Each is worth one
  // minute, so a form that is not understood shows as a minute too few.
  console.Write("\x1b[A\x1bOA");
  // Gives the door time to take the keys before the Enter below has the menu drawn again;
  // otherwise the old minutes could be shown.
  console.Drain(200);
  line.Write("\r");
  std::string redrawn = line.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found);
  // Searches the text that came after the Enter, so the minutes of the first menu cannot be read a
  // second time.
  size_t shown = redrawn.rfind(" Min Remaining");
  ASSERT_NE(shown, std::string::npos);
  int after = std::stoi(
      redrawn.substr(redrawn.rfind(white, shown) + white.size()));
  // Two minutes more, less the one the clock may have taken meanwhile.
  EXPECT_GE(after, minutes + 1) << "the Up keys added no minutes";
  // From 57 minutes, 58 and 59 both pass; more would mean a key counted twice.
  EXPECT_LE(after, minutes + 2);
  console.Write("\x1bOQ");  // F2
  EXPECT_EQ(door->Wait(kPatience), 0);
  line.Drain(100);
  console.Drain(100);
  // The caller got only the clear-screen code after the menu.
  EXPECT_EQ(line.all().substr(line.all().size() - 3), "\f\r\n");
  EXPECT_NE(console.all().find("User returned to board."), std::string::npos);
}

TEST_F(DoorEndToEnd, KeyboardTimeOutOfZeroMinutes) {
  std::string cfg = dir.Read("DOOR.CFG");
  // Changes the last line of the file that ends in 5, which must be the timeout. If the sample's
  // DOOR.CFG changes, check this: a later line ending in 5 would be edited instead, and with none
  // at all replace throws.
  cfg.replace(cfg.rfind("5\r\n"), 3, "0\r\n");
  dir.Write("DOOR.CFG", cfg);
  WriteDropFile("NG");
  auto door = StartCall();
  bool found = false;
  // Two minutes run out after 121 seconds in the clock tests, so zero minutes should take about
  // one second, well within the 4000 ms.
  line.ReadUntil("No input in 0 minutes.  Returning to BBS...", 4000, &found);
  EXPECT_TRUE(found) << line.all();
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.log").find(" * Keyboard timeout at....: "),
            std::string::npos);
}

// The directory is empty, so both options must be answered without a configuration or a drop file.
TEST(DoorProgramTest, HelpAndVersion) {
  for (const char* option : {"--help", "--version"}) {
    TempDir dir;
    Process door({TRESK40_PATH, option}, dir.path(), {}, -1);
    EXPECT_EQ(door.Wait(kPatience), 0) << option;
  }
}

}  // namespace
}  // namespace tresk::testing
