/*
 * Drives the sysop's console through a pseudo-terminal and compares the exact bytes it draws, the
 * keys it decodes and the terminal settings it leaves. Writes to the console's screen show nothing
 * until Flush, which sends only what differs from the last drawing. The console holds the terminal
 * in raw mode from OpenConsole on, lends it back in its earlier mode while a shell runs, and gives
 * it up at Restore. Without a terminal the same interface keeps the screen in memory and yields no
 * keys.
 */
#include "console/terminal_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pty_process.h"

namespace tresk {
namespace {

// The sysop's terminal: the console gets the device, the test types and
// reads the screen at the master.
using Terminal = testing::Pty;

// Raw as the console must leave its terminal: no echo, canonical input or
// signals, no CR translation or XON/XOFF, no output processing.
bool FullyRaw(const Terminal& terminal) {
  struct termios t = terminal.Settings();
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 &&
         (t.c_iflag & (IXON | ICRNL)) == 0 && (t.c_oflag & OPOST) == 0;
}

// The shell of the tests that run none.
FakeShell shell;

// Everything drawn since the last look.
std::string Drawn(Terminal& terminal) { return terminal.ReadUntilQuiet(100); }

// Gives two bytes a key, the character and then the scan code, so `count` is twice the number of
// keys. It gives up after 100 waits of 100 ms, about ten seconds, and returns what came.
std::string KeysTyped(SysopConsole& console, size_t count) {
  std::string keys;
  for (int tries = 0; keys.size() < count && tries < 100; ++tries) {
    // Takes every key that is ready before waiting: bytes the console has already read no longer
    // make its descriptor readable.
    while (std::optional<Key> key = console.PollKey()) {
      keys += static_cast<char>(key->ch);
      keys += static_cast<char>(key->scan);
    }
    struct pollfd p = {console.PollFd(), POLLIN, 0};
    poll(&p, 1, 100);
  }
  return keys;
}

TEST(TerminalConsoleTest, DrawsTheScreenAndOnlyItsChanges) {
  Terminal terminal;
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  EXPECT_TRUE(FullyRaw(terminal));
  console->screen().Write("Hi \x01");
  console->Flush();
  std::string first = Drawn(terminal);
  // rfind from position 0 tests the start of the string: the first drawing resets the colours and
  // clears the screen.
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
  // Byte 1 is drawn as its code page 437 glyph, the smiling face, in UTF-8.
  EXPECT_NE(first.find("Hi \u263A"), std::string::npos);
  console->Flush();
  EXPECT_EQ(Drawn(terminal), "");
  console->screen().Write("!");
  console->Flush();
  // "Hi " and the face fill columns 1 to 4, so the new cell is column 5 and the cursor ends in 6.
  // The cursor is hidden while the cell is drawn.
  EXPECT_EQ(Drawn(terminal),
            "\x1b[?25l\x1b[1;5H\x1b[0m\x1b[37;40m!\x1b[1;6H\x1b[?25h");
}

TEST(TerminalConsoleTest, DecodesKeysAndSwallowsCtrlCSP) {
  Terminal terminal;
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  ASSERT_TRUE(
      terminal.Write("\x03"
                     "a\x1b[18~\x13\x10\x1bOQ\xc3\xa9\r"));
  // Five keys are left of what was typed: a, F7 (scan 0x41), F2 (scan 0x3c), e-acute as code page
  // 437 byte 0x82, and Enter. Ctrl-C, Ctrl-S and Ctrl-P leave nothing.
  EXPECT_EQ(KeysTyped(*console, 10),
            std::string("a\0\0\x41\0\x3c\x82\0\r\0", 10));
}

TEST(TerminalConsoleTest, LoneEscapeArrivesAfterItsTimer) {
  Terminal terminal;
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  ASSERT_TRUE(terminal.Write("\x1b"));
  struct pollfd p = {console->PollFd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  // The byte could still begin a function key's sequence, so it is held back until the timer runs
  // out.
  EXPECT_EQ(console->PollKey(), std::nullopt);
  int timer = console->PendingKeyMilliseconds();
  EXPECT_GE(timer, 0);
  EXPECT_LE(timer, 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(timer + 10));
  EXPECT_EQ(console->PollKey(), (Key{27, 0}));
  EXPECT_EQ(console->PendingKeyMilliseconds(), -1);
}

// A shell that looks at the terminal it was handed while it "runs".
class LookingShell final : public Shell {
 public:
  explicit LookingShell(std::function<void(int)> look)
      : look_(std::move(look)) {}
  void Run(int terminalFd) override { look_(terminalFd); }

 private:
  std::function<void(int)> look_;
};

TEST(TerminalConsoleTest, ShellGetsTheTerminalBackAndItsEndRedraws) {
  Terminal terminal;
  struct termios cooked = terminal.Settings();
  bool looked = false;
  // Hides the file's FakeShell: RunShell calls this lambda, so its checks run while the terminal
  // is lent out.
  LookingShell shell([&](int terminalFd) {
    looked = true;
    // Plain colours and the cursor shown where the screen has it: the shell
    // starts there, on the screen as it stands.
    EXPECT_EQ(Drawn(terminal), "\x1b[0m\x1b[?25h");
    EXPECT_EQ(terminal.Settings().c_lflag, cooked.c_lflag);
    EXPECT_EQ(terminal.Settings().c_oflag, cooked.c_oflag);
    EXPECT_GE(terminalFd, 0);
  });
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  console->screen().Write("kept");
  console->Flush();
  // Takes the first drawing off the master, or the look inside the shell would find it before the
  // hand-over bytes.
  Drawn(terminal);

  console->RunShell();
  EXPECT_TRUE(looked);
  EXPECT_TRUE(FullyRaw(terminal));
  std::string redraw = Drawn(terminal);
  // The shell may have written anywhere, so the screen is cleared and drawn whole, not by its
  // changes.
  EXPECT_EQ(redraw.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_NE(redraw.find("kept"), std::string::npos);

  console->Restore();
  EXPECT_EQ(terminal.Settings().c_lflag, cooked.c_lflag);
  EXPECT_EQ(terminal.Settings().c_iflag, cooked.c_iflag);
}

TEST(TerminalConsoleTest, ShellThatCannotStartStillGivesTheTerminalBack) {
  Terminal terminal;
  LookingShell shell([](int) {
    throw DosError{dos::kFileNotFound, "no shell"};
  });
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  // The shell's error reaches the caller, but only after the terminal is raw again.
  EXPECT_THROW(console->RunShell(), DosError);
  EXPECT_TRUE(FullyRaw(terminal));
}

TEST(TerminalConsoleTest, GoneTerminalStopsWakingTheWait) {
  Terminal terminal;
  std::unique_ptr<SysopConsole> console =
      OpenConsole(terminal.path().c_str(), false, shell);
  ASSERT_GE(console->PollFd(), 0);
  terminal.CloseMaster();
  EXPECT_EQ(console->PollKey(), std::nullopt);
  // poll ignores a negative descriptor, whereas a hung-up one would be ready at once each time and
  // keep the wait loop spinning.
  EXPECT_EQ(console->PollFd(), -1);
  console->screen().Write("x");
  console->Flush();  // nowhere to draw: no error
}

TEST(TerminalConsoleTest, HeadlessWhenNoneOrNoTerminal) {
  std::vector<std::unique_ptr<SysopConsole>> consoles;
  consoles.push_back(OpenConsole("none", false, shell));
  consoles.push_back(OpenConsole(nullptr, true, shell));  // stdio is the line
  consoles.push_back(NewHeadlessConsole(shell));
  for (const std::unique_ptr<SysopConsole>& console : consoles) {
    EXPECT_EQ(console->PollFd(), -1);
    EXPECT_EQ(console->PollKey(), std::nullopt);
    console->screen().Write("still kept");
    console->Flush();
    // The screen keeps its text with no terminal to draw on.
    EXPECT_EQ(console->screen().Text(1, 1, 10), "still kept");
  }
  try {
    OpenConsole("/nonexistent/tty", false, shell);
    ADD_FAILURE() << "opened";
  } catch (const DosError& error) {
    // A named device that is missing is an error, not a reason to run headless.
    EXPECT_EQ(error.number, dos::kFileNotFound);
  }
}

}  // namespace
}  // namespace tresk
