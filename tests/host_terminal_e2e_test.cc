// The built door on a pseudo-terminal made for it, as a BBS host, tmux or
// script starts it: in a remote call that terminal is the caller's line and
// never the sysop's console unless TRESK_CONSOLE names it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/pty_process.h"
#include "tests/support/terminal_session.h"
#include "tests/support/terminal_sessions.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once
const std::string kHotKeyHelp = "F2=BBS F3=L/O F7=Chat F10=DOS";

class HostTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
    // A shell that leaves a mark, so that a test sees whether it ran.
    dir.Write("shell.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/shell-ran\"\n");
    chmod(dir.File("shell.sh").c_str(), 0755);
    WriteDropFile("COM1:");
  }

  void WriteDropFile(const std::string& port) {
    DropFile drop;
    drop.port = port;
    dir.Write("DOOR.SYS", DoorSysText(drop));
  }

  // The door on `terminal`; `env` adds to a call with TRESK_COM1, TRESK_COM2
  // and TRESK_CONSOLE unset.
  std::unique_ptr<TerminalSession> Start(
      std::map<std::string, std::string> env, bool throughShell = false,
      const std::vector<std::string>& args = {}) {
    for (const char* name : {"TRESK_COM1", "TRESK_COM2", "TRESK_CONSOLE"}) {
      env.emplace(name, "");
    }
    env.emplace("SHELL", dir.File("shell.sh"));
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<TerminalSession>(argv, dir.path(), env,
                                             terminal.path(), throughShell);
  }

  // Reads the terminal until the shell has left its mark, or patience ends.
  bool ShellRan() {
    for (int waited = 0; waited < kPatience; waited += 10) {
      if (dir.Exists("shell-ran")) return true;
      terminal.Drain(10);
    }
    return false;
  }

  TempDir dir;
  Pty terminal;
};

TEST_F(HostTerminal, RemoteCallPlaysOnItWithNoSysopConsole) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  auto door = Start({});
  bool found = false;
  terminal.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << terminal.all();
  EXPECT_TRUE(terminal.Raw());
  EXPECT_EQ(terminal.all()[0], '\f');  // the caller's first byte
  // F10 and F3 as terminals send them, and the xterm F2: the caller's
  // bytes, no sysop's keys.
  terminal.Write("\x1b[21~\x1bOR\x1b[13~\x1bOQ\r");
  terminal.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << terminal.all();
  terminal.Write("Q\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
  terminal.Drain(50);
  EXPECT_EQ(terminal.all().find(kHotKeyHelp), std::string::npos);
  EXPECT_EQ(terminal.all().find("Time Remining"), std::string::npos);
  EXPECT_FALSE(dir.Exists("shell-ran"));
  EXPECT_EQ(dir.Read("LOCKOUT.LST"), "");
  EXPECT_FALSE(dir.Exists("lockout.log"));
  EXPECT_NE(dir.Read("door.log").find(" * Normal door exit.......: "),
            std::string::npos);
  EXPECT_FALSE(terminal.Raw());  // given back as it was handed over
}

TEST_F(HostTerminal, NamedAsTheConsoleItShowsTheConsoleToo) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  auto door = Start({{"TRESK_CONSOLE", "/dev/tty"}});
  bool found = false;
  terminal.ReadUntil(kHotKeyHelp, kPatience, &found);
  EXPECT_TRUE(found) << terminal.all();
  // The caller's game came first, on the same terminal.
  EXPECT_EQ(terminal.all()[0], '\f');
  terminal.CloseMaster();  // the caller hangs up
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.log").find(" *** Lost Carrier! ***....: "),
            std::string::npos);
}

// With the line elsewhere, the terminal is the console only for a door
// started from a shell on it, as it always was.
TEST_F(HostTerminal, WithTheLineElsewhereOnlyAShellsTerminalIsTheConsole) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  for (bool throughShell : {false, true}) {
    Pty line;
    auto door = Start({{"TRESK_COM1", line.path()}}, throughShell);
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << throughShell;
    std::string drawn = terminal.Drain(300);
    EXPECT_EQ(drawn.find(kHotKeyHelp) != std::string::npos, throughShell)
        << throughShell << ": " << drawn;
    if (throughShell) {
      terminal.Write("\x1bOQ");  // F2
      terminal.ReadUntil("User returned to board.", kPatience, &found);
      EXPECT_TRUE(found);
    } else {
      line.Write("Q\r");
    }
    EXPECT_EQ(door->Wait(kPatience), 0) << throughShell;
    terminal.Drain(50);
    if (!throughShell) EXPECT_EQ(terminal.all(), "");  // nothing at all
  }
}

TEST_F(HostTerminal, StartedFromAShellAnUnsetComOneIsTheSerialPort) {
  if (access("/dev/ttyS0", F_OK) == 0) {
    GTEST_SKIP() << "this machine has a /dev/ttyS0 the door would play on";
  }
  auto door = Start({}, /*throughShell=*/true);
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.err").find(" * ERROR "), std::string::npos);
  terminal.Drain(50);
  EXPECT_EQ(terminal.all().find("Your Whim ?"), std::string::npos);
}

// The sysop at the keyboard: a local run or a COM0 call keeps its console
// on the terminal, hot keys and all.
TEST_F(HostTerminal, LocalRunsKeepTheirConsole) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* statusLine;
  } cases[] = {
      {"LOCAL", {"LOCAL"}, " Local Test Mode on at 0 Baud "},
      {"COM0", {}, " John Smith on at 2400 Baud "},
  };
  WriteDropFile("COM0:");
  for (const Case& c : cases) {
    auto door = Start({}, false, c.args);
    bool found = false;
    terminal.ReadUntil(c.statusLine, kPatience, &found);
    EXPECT_TRUE(found) << c.what << ": " << terminal.all();
    EXPECT_NE(terminal.all().find(kHotKeyHelp), std::string::npos) << c.what;
    terminal.Write("\x1b[21~");  // F10: the sysop's shell
    EXPECT_TRUE(ShellRan()) << c.what;
    std::filesystem::remove(dir.File("shell-ran"));
    terminal.Write("\x1bOQ");  // F2
    EXPECT_EQ(door->Wait(kPatience), 0) << c.what;
    terminal.Drain(50);
  }
}

}  // namespace
}  // namespace tresk::testing
