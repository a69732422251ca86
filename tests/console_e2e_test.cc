// The sysop's console on a real terminal, with a caller on a
// pseudo-terminal line: the chat, the shell, signals, and terminals on
// either side that stop reading.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <filesystem>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"
#include "tests/support/vt_terminal.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 15000;  // generous: sanitized builds run slowly

class ConsoleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
    dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
  }

  std::unique_ptr<Process> Start(const std::string& shell = "") {
    auto door = std::make_unique<Process>(
        std::vector<std::string>{TRESK40_PATH}, dir.path(),
        std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                           {"TRESK_CONSOLE", console.path()},
                                           {"SHELL", shell}});
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    EXPECT_TRUE(found) << line.all();
    return door;
  }

  // Starts the door with the console as standard input and output (a
  // local run at the sysop's terminal) or named by TRESK_CONSOLE.
  std::unique_ptr<Process> Launch(const std::vector<std::string>& args,
                                  std::map<std::string, std::string> env,
                                  bool consoleOnStdio) {
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("TRESK_COM1", line.path());
    env.emplace("TRESK_CONSOLE", consoleOnStdio ? "" : console.path());
    return std::make_unique<Process>(argv, dir.path(), env,
                                     consoleOnStdio ? console.slave() : -1);
  }

  // The console as its terminal shows it after everything it was sent.
  VtTerminal ConsoleScreen() {
    console.ReadUntilQuiet(200);
    VtTerminal vt;
    vt.Feed(console.all());
    return vt;
  }

  void Expect(Pty& pty, const std::string& text) {
    bool found = false;
    pty.ReadUntil(text, kPatience, &found);
    EXPECT_TRUE(found) << "never got: " << text;
  }

  TempDir dir;
  Pty line;
  Pty console;
};

TEST_F(ConsoleEndToEnd, ChatOpensWithF7AndClosesWithEscape) {
  auto door = Start();
  console.Write("\x1b[18~");  // F7
  Expect(line, "\f\r\nCHAT now active...\r\n\r\n");
  line.Write("hi");
  Expect(line, "\x1b[1;36;40mh\x1b[1;36;40mi");
  console.Write("yo");
  Expect(line, "\x1b[1;37;40my\x1b[1;37;40mo");
  Expect(console, "Chat now active!");
  console.Write("\x1b");  // a lone Escape
  Expect(line, "End CHAT Mode........  Press [ENTER] to continue...");
  // The caller's next answer goes to the menu that was waiting.
  line.Write("Q\r");
  Expect(line, " Now Returning to ");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_FALSE(console.Raw());
}

TEST_F(ConsoleEndToEnd, F10RunsTheShellOnTheConsoleAndComesBack) {
  std::string mark = dir.File("mark");
  dir.Write("shell.sh", "#!/bin/sh\nstty -a > '" + mark + "'\n");
  chmod(dir.File("shell.sh").c_str(), 0755);
  auto door = Start(dir.File("shell.sh"));
  EXPECT_TRUE(console.Raw());
  console.Write("\x1b[21~");  // F10
  Expect(line, "Sysop has dropped to DOS.  Please wait...\r\n");
  Expect(line, "Sysop has returned from DOS.  Press ENTER to Continue...\r\n \r\n");
  // The shell ran on the console in the mode it had before the door.
  std::string settings = dir.Read("mark");
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo"), std::string::npos) << settings;
  Expect(console, "Type");
  EXPECT_TRUE(console.Raw());  // taken again on the return
  line.Write("Q\r");
  Expect(line, " Now Returning to ");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_FALSE(console.Raw());
}

long long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits until `path` exists.
bool AppearsWithin(const std::string& path, int milliseconds) {
  for (long long end = NowMs() + milliseconds; NowMs() < end;) {
    if (std::filesystem::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

// A hang-up by signal ends the call as a lost carrier does, a SIGTERM ends
// it quietly; either way the console gets its last frame and is handed
// back clean, wherever the call was.
TEST_F(ConsoleEndToEnd, SignalsGiveTheConsoleItsLastFrameAndTheReset) {
  enum class Place { kMenu, kGame, kChat, kShell };
  struct Case {
    const char* name;
    Place place;
    int signal;
  };
  const Case cases[] = {
      {"menu, SIGHUP", Place::kMenu, SIGHUP},
      {"menu, SIGTERM", Place::kMenu, SIGTERM},
      {"game, SIGHUP", Place::kGame, SIGHUP},
      {"game, SIGTERM", Place::kGame, SIGTERM},
      {"chat, SIGHUP", Place::kChat, SIGHUP},
      {"chat, SIGTERM", Place::kChat, SIGTERM},
      {"shell, SIGHUP", Place::kShell, SIGHUP},
      {"shell, SIGTERM", Place::kShell, SIGTERM},
  };
  constexpr char kNotice[] = "Carrier Lost! - Returning to";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    caseDir.CopyFrom(dir.path());
    Pty caseLine;
    Pty caseConsole;
    struct termios before = caseConsole.Settings();
    std::string mark = caseDir.File("in-shell");
    caseDir.Write("shell.sh", "#!/bin/sh\ntouch '" + mark + "'\nread x\n");
    chmod(caseDir.File("shell.sh").c_str(), 0755);
    Process door({TRESK40_PATH}, caseDir.path(),
                 {{"TRESK_COM1", caseLine.path()},
                  {"TRESK_CONSOLE", caseConsole.path()},
                  {"SHELL", caseDir.File("shell.sh")}});
    Expect(caseLine, "Your Whim ?");
    switch (c.place) {
      case Place::kMenu:
        break;
      case Place::kGame:
        caseLine.Write("C\r");
        Expect(caseLine, " Dial Right to");
        break;
      case Place::kChat:
        caseConsole.Write("\x1b[18~");  // F7
        Expect(caseConsole, "Chat now active!");
        break;
      case Place::kShell:
        caseConsole.Write("\x1b[21~");  // F10
        ASSERT_TRUE(AppearsWithin(mark, kPatience));
        break;
    }
    kill(door.pid(), c.signal);
    // The shell has the terminal: the door goes on once the sysop leaves it.
    if (c.place == Place::kShell) caseConsole.Write("\r");
    EXPECT_EQ(door.Wait(kPatience), 0);

    caseConsole.ReadUntilQuiet(200);
    const std::string& drawn = caseConsole.all();
    VtTerminal vt;
    size_t notice = vt.FeedUntilShown(drawn, kNotice);
    if (c.signal == SIGHUP) {
      ASSERT_NE(notice, std::string::npos) << "no lost-carrier notice";
      vt.Feed(std::string_view(drawn).substr(notice));
    } else {
      EXPECT_EQ(notice, std::string::npos) << "a notice after SIGTERM";
    }
    EXPECT_TRUE(vt.Blank()) << vt.Row(6);  // the screen reset
    EXPECT_EQ(vt.pen(), VtTerminal::Pen{});
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_TRUE(SameSettings(caseConsole.Settings(), before));
    bool logged =
        caseDir.Read("door.log").find("Lost Carrier") != std::string::npos;
    EXPECT_EQ(logged, c.signal == SIGHUP);
  }
}

// The shell's banner stands on row 2 and the shell starts under it, on the
// console of a remote call and at the keyboard of a local run, and stays
// so when the caller hangs up meanwhile.
TEST_F(ConsoleEndToEnd, ShellStartsUnderItsBanner) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* port;
    bool consoleOnStdio;
    bool hangUpInShell;
  };
  const Case cases[] = {
      {"remote", {}, "COM1:", false, false},
      {"remote, hang-up in the shell", {}, "COM1:", false, true},
      {"LOCAL at the terminal", {"LOCAL"}, "COM1:", true, false},
      {"COM0 with a console", {}, "COM0:", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    caseDir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
    DropFile drop;
    drop.port = c.port;
    caseDir.Write("DOOR.SYS", DoorSysText(drop));
    Pty caseLine;
    Pty caseConsole;
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Process door(argv, caseDir.path(),
                 {{"TRESK_COM1", caseLine.path()},
                  {"TRESK_CONSOLE", c.consoleOnStdio ? "" : caseConsole.path()},
                  {"SHELL", "/bin/sh"},
                  {"PS1", "PROMPT> "},
                  {"ENV", ""}},
                 c.consoleOnStdio ? caseConsole.slave() : -1);
    Expect(caseConsole, "Your Whim ?");
    caseConsole.Write("\x1b[21~");  // F10
    Expect(caseConsole, "PROMPT> ");
    if (c.hangUpInShell) {
      caseLine.CloseMaster();
      usleep(300 * 1000);
    }
    caseConsole.Write("echo here\r");
    Expect(caseConsole, "here\r\nPROMPT> ");

    VtTerminal vt;
    vt.Feed(caseConsole.all());
    EXPECT_EQ(vt.Row(2).find(" Type EXIT to return to The Tresk "), 21u)
        << vt.Row(2);
    EXPECT_EQ(vt.Row(3).rfind("PROMPT> echo here", 0), 0u) << vt.Row(3);
    EXPECT_EQ(vt.Row(4).rfind("here", 0), 0u) << vt.Row(4);

    caseConsole.Write("exit\r");
    if (!c.hangUpInShell) {
      Pty& answers = c.port == std::string("COM1:") && !c.consoleOnStdio
                         ? caseLine
                         : caseConsole;
      Expect(answers, "Press ENTER to Continue...");
      answers.Write("Q\r");
    }
    EXPECT_EQ(door.Wait(kPatience), 0);
  }
}

// A console terminal that never reads holds nothing up: the caller plays
// on at full speed, and when the terminal is read again it shows the
// screen as it is then.
TEST_F(ConsoleEndToEnd, HeldConsoleNeverHoldsTheCaller) {
  auto door = Start();
  long long slowest = 0;
  for (int round = 0; round < 60; ++round) {
    long long start = NowMs();
    line.Write("V\r");
    Expect(line, " to continue");
    line.Write("\r");
    Expect(line, "Your Whim ?");
    slowest = std::max(slowest, NowMs() - start);
  }
  // Far below the half minute a full terminal held each answer before.
  EXPECT_LT(slowest, 2000);
  struct pollfd full = {console.slave(), POLLOUT, 0};
  ASSERT_EQ(poll(&full, 1, 0), 0) << "the console's terminal never filled";
  VtTerminal vt = ConsoleScreen();
  EXPECT_NE(vt.RowOf("Your Whim ?"), 0) << vt.Row(23);
  EXPECT_EQ(vt.RowOf("Version 4.0"), 0);  // no screen of the past
  EXPECT_NE(vt.Row(1).find("The Tresk"), std::string::npos) << vt.Row(1);
}

// F2 ends the call at once while the caller's line takes nothing, as F2
// always does: no lost carrier after the stall limit.
TEST_F(ConsoleEndToEnd, F2EndsTheCallWhileTheLineTakesNothing) {
  auto door = Start();
  std::string rounds;
  for (int i = 0; i < 80; ++i) rounds += "V\r\r";
  line.Write(rounds);  // the caller types ahead and then reads nothing
  usleep(1500 * 1000);
  struct pollfd full = {line.slave(), POLLOUT, 0};
  ASSERT_EQ(poll(&full, 1, 0), 0) << "the line still takes output";

  long long start = NowMs();
  console.Write("\x1bOQ");  // F2
  EXPECT_EQ(door->Wait(10000), 0);
  EXPECT_LT(NowMs() - start, 3000);
  VtTerminal vt = ConsoleScreen();
  EXPECT_NE(vt.RowOf("***** User returned to board.  No message sent  *****"),
            0);
  EXPECT_EQ(dir.Read("door.log").find("Lost Carrier"), std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
