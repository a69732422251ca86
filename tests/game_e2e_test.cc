// A caller plays the built door on a pseudo-terminal: a losing attempt,
// then the win.

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// The limit given to each ReadUntil and to the final Wait, so a door that stalls fails the test
// instead of hanging it.
constexpr int kPatience = 10000;

// Bold foregrounds on black. The win screen is compared byte for byte, so the order of the
// attributes within each sequence matters too.
const std::string kBlue = "\x1b[1;34;40m";
const std::string kCyan = "\x1b[1;36;40m";
const std::string kWhite = "\x1b[1;37;40m";
const std::string kYellow = "\x1b[1;33;40m";

// Builds the exact bytes of the win screen, from the form feed that clears it to the prompt's last
// dot. Byte C4 is the horizontal line of code page 437. White set twice in a row is deliberate:
// the door sends both sequences, and merging them here would break the comparison.
std::string WinScreen(const std::string& name, const std::string& contents) {
  std::string rule = kBlue + "   " + std::string(28, '\xC4') + "\r\n";
  return "\f\r\n\r\n\r\n" + rule + kCyan + "        The Tresk is now...\r\n" +
         kWhite + "              OPEN!!\r\n" + rule + kCyan +
         "   The New Champ is...\r\n" + kYellow + "   " + name + "\r\n" + rule +
         kCyan + "   The Tresk contains...\r\n" + kYellow + "   " + contents +
         "\r\n" + rule + kWhite + "   The Sysop has been notified!\r\n" + rule +
         "\r\n\r\n\r\n" + kWhite + "   " + kWhite + "Press " + kBlue + "[" +
         kYellow + "ENTER" + kBlue + "]" + kWhite + " to continue" + kWhite +
         "...";
}

TEST(GameEndToEnd, ALosingAttemptThenTheWin) {
  TempDir dir;
  dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
  DropFile drop;
  dir.Write("DOOR.SYS", DoorSysText(drop));
  Pty line;
  Process door({TRESK40_PATH}, dir.path(),
               {{"TRESK_COM1", line.path()}, {"TRESK_CONSOLE", "none"}});
  bool found = false;
  line.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << line.all();
  line.Write("C\r");
  line.ReadUntil("Dial Right to", kPatience, &found);
  ASSERT_TRUE(found);
  line.Write("1;2;3\r");  // all three turns typed ahead
  line.ReadUntil("Play again?", kPatience, &found);
  ASSERT_TRUE(found);
  EXPECT_NE(line.all().find("The Tresk is still closed!"), std::string::npos);
  line.Write("\r");
  line.ReadUntil("Dial Right to", kPatience, &found);
  ASSERT_TRUE(found);
  // all() keeps the whole call, so the offset marks where the second attempt's output starts.
  // Without it the search for a form feed below could stop at an earlier screen.
  size_t winFrom = line.all().size();
  // The win depends on the sample board: its combination must be 12, 34, 56, and its contents line
  // the text passed to WinScreen.
  line.Write("12\r34\r56\r");
  line.ReadUntil("to continue" + kWhite + "...", kPatience, &found);
  ASSERT_TRUE(found);
  std::string afterDialling = line.all().substr(winFrom);
  std::string win = WinScreen(drop.name, "A sack of silver coins and the mayor's pocket watch");
  // The comparison runs from the first form feed to the end of what was received, so even one
  // extra byte after the prompt fails it.
  size_t screen = afterDialling.find('\f');
  ASSERT_NE(screen, std::string::npos);
  EXPECT_EQ(afterDialling.substr(screen), win);
  EXPECT_NE(afterDialling.find("12 - Click! Got it!"), std::string::npos);

  line.Write("\r");
  line.ReadUntil(". . . .\r\n", kPatience, &found);
  EXPECT_TRUE(found);
  // The files are read only once the door has exited, when its writes are done.
  EXPECT_EQ(door.Wait(kPatience), 0);
  EXPECT_EQ(dir.Read("TRESK.SYS"), "OPEN\r\n");
  EXPECT_NE(dir.Read("NEWS.TXT").find("OPENED The Tresk! on: "),
            std::string::npos);
  EXPECT_NE(dir.Read("NEWS.ANS").find("\x1b[1;37;44m"), std::string::npos);
  EXPECT_NE(dir.Read("door.log").find(" * Normal door exit.......: "),
            std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
