// The built door on a pseudo-terminal made for it, as a BBS host, tmux or
// script starts it, itself or through `sh -c`: in a remote call that
// terminal is the caller's line and never the sysop's console unless
// TRESK_CONSOLE names it. A shell's prompt on it keeps the old defaults.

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

  // The door on `terminal`, started by `starter`; `env` adds to a call with
  // TRESK_COM1, TRESK_COM2 and TRESK_CONSOLE unset. A host's shell is the
  // real one: the host starts `/bin/sh -c` on the terminal, which forks the
  // door. `on` is another terminal than the fixture's.
  std::unique_ptr<TerminalSession> Start(
      std::map<std::string, std::string> env,
      Starter starter = Starter::kLeader,
      const std::vector<std::string>& args = {}, Pty* on = nullptr) {
    for (const char* name : {"TRESK_COM1", "TRESK_COM2", "TRESK_CONSOLE"}) {
      env.emplace(name, "");
    }
    env.emplace("SHELL", dir.File("shell.sh"));
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    if (starter == Starter::kHostShell) {
      std::string command;
      for (const std::string& word : argv) command += " '" + word + "'";
      argv = {"/bin/sh", "-c", command};
      starter = Starter::kLeader;
    }
    return std::make_unique<TerminalSession>(
        argv, dir.path(), env, (on != nullptr ? *on : terminal).path(),
        starter);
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

// Whether the host runs the door itself or through `sh -c`: the terminal
// is the caller's, and the caller's function keys reach the game as bytes.
TEST_F(HostTerminal, RemoteCallPlaysOnItWithNoSysopConsole) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  for (Starter starter : {Starter::kLeader, Starter::kHostShell}) {
    SCOPED_TRACE(starter == Starter::kLeader ? "leader" : "sh -c");
    Pty caller;
    auto door = Start({}, starter, {}, &caller);
    bool found = false;
    caller.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << caller.all();
    EXPECT_TRUE(caller.Raw());
    EXPECT_EQ(caller.all()[0], '\f');  // the caller's first byte
    // F10 and F3 as terminals send them, and the xterm F2: the caller's
    // bytes, no sysop's keys.
    caller.Write("\x1b[21~\x1bOR\x1b[13~\x1bOQ\r");
    caller.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << caller.all();
    caller.Write("Q\r");
    EXPECT_EQ(door->Wait(kPatience), 0);
    caller.Drain(50);
    EXPECT_EQ(caller.all().find(kHotKeyHelp), std::string::npos);
    EXPECT_EQ(caller.all().find("Time Remining"), std::string::npos);
    EXPECT_FALSE(dir.Exists("shell-ran"));
    EXPECT_EQ(dir.Read("LOCKOUT.LST"), "");
    EXPECT_FALSE(dir.Exists("lockout.log"));
    EXPECT_NE(dir.Read("door.log").find(" * Normal door exit.......: "),
              std::string::npos);
    EXPECT_FALSE(caller.Raw());  // given back as it was handed over
    std::filesystem::remove(dir.File("door.log"));
  }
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
// typed at a shell's prompt on it, as it always was; the host's terminal
// never is.
TEST_F(HostTerminal, WithTheLineElsewhereOnlyAPromptsTerminalIsTheConsole) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    Starter starter;
    bool console;
  } cases[] = {
      {"leader", Starter::kLeader, false},
      {"sh -c", Starter::kHostShell, false},
      {"prompt", Starter::kPrompt, true},
  };
  for (const Case& c : cases) {
    Pty line;
    auto door = Start({{"TRESK_COM1", line.path()}}, c.starter);
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << c.what;
    std::string drawn = terminal.Drain(300);
    EXPECT_EQ(drawn.find(kHotKeyHelp) != std::string::npos, c.console)
        << c.what << ": " << drawn;
    if (c.console) {
      terminal.Write("\x1bOQ");  // F2
      terminal.ReadUntil("User returned to board.", kPatience, &found);
      EXPECT_TRUE(found);
    } else {
      line.Write("Q\r");
    }
    EXPECT_EQ(door->Wait(kPatience), 0) << c.what;
    terminal.Drain(50);
    if (!c.console) {
      EXPECT_EQ(terminal.all(), "") << c.what;  // nothing at all
    }
  }
}

// A call that fails before it knows its line (a drop file missing or too
// short) leaves the host's terminal as it found it: no console, no reason
// naming the node's files; door.err has its entry as for any failure. At
// a prompt the reason is the sysop's and reaches the terminal.
TEST_F(HostTerminal, AFailureBeforeTheLineShowsTheHostsTerminalNothing) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    Starter starter;
    bool dropFile;  // a short one, else none
    bool reasonShown;
  } cases[] = {
      {"short, leader", Starter::kLeader, true, false},
      {"short, sh -c", Starter::kHostShell, true, false},
      {"missing, sh -c", Starter::kHostShell, false, false},
      {"short, prompt", Starter::kPrompt, true, true},
  };
  for (const Case& c : cases) {
    Pty caller;
    std::filesystem::remove(dir.File("door.err"));
    if (c.dropFile) {
      dir.Write("DOOR.SYS", DoorSysText(DropFile{}, 10));
    } else {
      std::filesystem::remove(dir.File("DOOR.SYS"));
    }
    auto door = Start({}, c.starter, {}, &caller);
    EXPECT_EQ(door->Wait(3 * kPatience), 0) << c.what;
    caller.Drain(50);
    EXPECT_EQ(dir.Read("door.err").find(" * ERROR 62 ") != std::string::npos,
              c.dropFile)
        << c.what;
    if (c.reasonShown) {
      EXPECT_NE(caller.all().find("tresk40: "), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(caller.all(), "") << c.what;
    }
  }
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
    auto door = Start({}, Starter::kLeader, c.args);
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
