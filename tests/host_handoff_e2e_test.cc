// The README's door entry for each host, run as written on the built door
// under a hand-off made the way that host was seen to make it: the
// caller's line, the door's standard streams, its session, terminal,
// environment and drop file. Each plays a short call to its goodbye, and
// each caller's hang-up is a lost carrier.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_handoff.h"
#include "tests/support/pty_process.h"
#include "tests/support/terminal_sessions.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once
constexpr int kSignalledHost = 12000;  // a host that signals after 5 s

// A row of the README's host table: its door entry and its settings file.
struct ReadmeRow {
  std::string entry;
  std::string settings;
};

// The spans between backticks in `cell`.
std::vector<std::string> Quoted(const std::string& cell) {
  std::vector<std::string> spans;
  for (size_t open = cell.find('`'); open != std::string::npos;) {
    size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    spans.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return spans;
}

// The row of "The door entry for each BBS host" whose host cell begins
// with `host`: the entry is the first quoted span of its second cell, the
// settings file every quoted NAME=value of its third.
ReadmeRow RowOf(const std::string& host) {
  std::ifstream readme(TRESK_SOURCE_DIR "/README.md");
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## The door entry for each BBS host";
    }
    if (!inSection || line.rfind("| " + host, 0) != 0) continue;
    std::vector<std::string> cells;
    for (size_t at = 2, bar; (bar = line.find(" | ", at)) != std::string::npos;
         at = bar + 3) {
      cells.push_back(line.substr(at, bar - at));
    }
    cells.push_back(line.substr(line.rfind(" | ") + 3));
    if (cells.size() < 3) break;
    ReadmeRow row{Quoted(cells[1]).at(0), ""};
    for (const std::string& span : Quoted(cells[2])) {
      size_t equals = span.find('=');
      if (equals != std::string::npos && span.find(' ') == std::string::npos) {
        row.settings += span + "\n";
      }
    }
    return row;
  }
  ADD_FAILURE() << "README has no host row \"" << host << "\"";
  return {};
}

std::string Lf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// DOOR32.SYS of comm type `type` and handle `handle`, ended by `end`.
std::string Door32(int type, int handle, const std::string& end) {
  std::string text;
  for (const std::string& line :
       {std::to_string(type), std::to_string(handle), std::string("38400"),
        std::string("Host BBS"), std::string("1"), std::string("John Smith"),
        std::string("JSmith"), std::string("10"), std::string("60"),
        std::string("1"), std::string("1")}) {
    text += line + end;
  }
  return text;
}

struct HostCase {
  const char* name;
  const char* row;  // how the README's row begins
  HostHandOff host;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

std::vector<HostCase> Hosts() {
  using Line = HostHandOff::Line;
  using Start = HostHandOff::Start;
  using HangUp = HostHandOff::HangUp;
  const std::map<std::string, std::string> synchronetEnv = {
      {"SBBSNODE", "/sbbs/node1/"},
      {"SBBSCTRL", "/sbbs/ctrl/"},
      {"SBBSNNUM", "1"}};
  DropFile enigma;
  enigma.speed = "57600";
  enigma.minutes = "256";

  HostHandOff synchronetSocket;
  synchronetSocket.line = Line::kSocket;
  synchronetSocket.start = Start::kDetached;
  synchronetSocket.env = synchronetEnv;
  synchronetSocket.umask = 077;
  synchronetSocket.dropDir = "node1";
  synchronetSocket.dropName = "DOOR32.SYS";
  synchronetSocket.dropText = [](int fd) { return Door32(2, fd, "\n"); };
  synchronetSocket.staleDoorSys = true;
  synchronetSocket.hangUp = HangUp::kClose;
  HostHandOff synchronetSocketDoorSys = synchronetSocket;
  synchronetSocketDoorSys.dropName = "DOOR.SYS";
  synchronetSocketDoorSys.dropText = [](int) {
    return Lf(DoorSysText(DropFile{}));
  };
  synchronetSocketDoorSys.staleDoorSys = false;

  HostHandOff synchronetStdio = synchronetSocketDoorSys;
  synchronetStdio.line = Line::kTerminal;
  synchronetStdio.start = Start::kTerminal;
  synchronetStdio.rows = 24;
  synchronetStdio.hangUp = HangUp::kSigHupThenTerm;
  HostHandOff synchronetShell = synchronetStdio;
  synchronetShell.shell = "/bin/sh";
  synchronetShell.dropName = "DOOR32.SYS";
  synchronetShell.dropText = [](int) { return Door32(0, -1, "\n"); };
  synchronetShell.staleDoorSys = true;

  HostHandOff enigmaStdio;
  enigmaStdio.line = Line::kTerminal;
  enigmaStdio.start = Start::kTerminal;
  enigmaStdio.rows = 25;
  enigmaStdio.wholeEnvironment = true;
  enigmaStdio.dropDir = "drop/node1";
  enigmaStdio.dropName = "DOOR.SYS";
  enigmaStdio.dropText = [enigma](int) { return DoorSysText(enigma); };
  enigmaStdio.dropDeletedAfter = true;
  enigmaStdio.hangUp = HangUp::kSigHup;
  HostHandOff enigmaSocket = enigmaStdio;
  enigmaSocket.line = Line::kListen;
  enigmaSocket.dropName = "DOOR32.SYS";
  enigmaSocket.dropText = [](int) { return Door32(2, -1, "\r\n"); };

  HostHandOff wwivStdio;
  wwivStdio.line = Line::kTerminal;
  wwivStdio.start = Start::kTerminal;
  wwivStdio.rows = 25;
  wwivStdio.shell = "/bin/bash";
  wwivStdio.startsInBoard = true;
  wwivStdio.dropDir = "e/1/temp";
  wwivStdio.dropName = "door.sys";
  wwivStdio.dropText = [](int) {
    DropFile drop;
    drop.port = "COM1";
    return Lf(DoorSysText(drop));
  };
  wwivStdio.copiesUntilExit = true;
  wwivStdio.hangUp = HangUp::kClose;
  HostHandOff wwivSocket = wwivStdio;
  wwivSocket.line = Line::kSocket;
  wwivSocket.start = Start::kDaemonsJob;
  wwivSocket.telnet = true;
  wwivSocket.socketFd = 7;
  wwivSocket.dropName = "door32.sys";
  wwivSocket.dropText = [](int fd) { return Door32(0, fd, "\n"); };
  wwivSocket.copiesUntilExit = false;

  // Hosts whose hand-off is known from their drop files: a telnet socket
  // and no terminal.
  HostHandOff mystic;
  mystic.line = Line::kSocket;
  mystic.start = Start::kDetached;
  mystic.telnet = true;
  mystic.dropDir = "node1";
  mystic.dropName = "DOOR32.SYS";
  mystic.dropText = [](int fd) { return Door32(2, fd, "\r\n"); };
  HostHandOff maximus = mystic;
  maximus.socketFd = 5;       // its COM5:
  maximus.dropDir = "tresk";  // the node directory, as DOOR.CFG names it
  maximus.dropName = "Door.Sys";
  maximus.dropText = [](int) {
    DropFile drop;
    drop.port = "COM5:";
    return DoorSysText(drop, 31);
  };

  return {
      {"Mystic", "Mystic / Magicka / Envy", mystic},
      {"Maximus", "Maximus, Linux fork", maximus},
      {"SynchronetSocket", "Synchronet, socket I/O", synchronetSocket},
      {"SynchronetSocketDoorSys", "Synchronet, socket I/O",
       synchronetSocketDoorSys},
      {"SynchronetStandardIo", "Synchronet, Standard I/O", synchronetStdio},
      {"SynchronetStandardIoUseShell", "Synchronet, Standard I/O",
       synchronetShell},
      {"EnigmaStdio", "ENiGMA\xC2\xBD, `io: stdio`", enigmaStdio},
      {"EnigmaSocket", "ENiGMA\xC2\xBD, `io: socket`", enigmaSocket},
      {"WwivStdio", "WWIV, STDIO mode", wwivStdio},
      {"WwivSocket", "WWIV, socket mode", wwivSocket},
  };
}

class HostHandOffTest : public ::testing::TestWithParam<HostCase> {
 protected:
  // A host's terminal is known by its session, which an emulator hides.
  void SetUp() override {
    if (GetParam().host.start != HostHandOff::Start::kTerminal) return;
    if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  }

  // The row's entry, with `more` words after it.
  std::unique_ptr<HandedOffCall> Start(const std::string& more = "") {
    ReadmeRow row = RowOf(GetParam().row);
    if (!more.empty() && row.entry.rfind("args:", 0) == 0) {
      row.entry.insert(row.entry.rfind(']'), ", \"" + more + "\"");
    } else if (!more.empty()) {
      row.entry += " " + more;
    }
    return std::make_unique<HandedOffCall>(GetParam().host, row.entry,
                                           row.settings, TRESK40_PATH,
                                           TRESK_SOURCE_DIR "/sample/board");
  }
};

// The menu, then Quit with a slip taken back with Backspace as today's
// terminals send it (DEL): two bytes 255, which a line read as telnet where
// the host has taken telnet out would make one. The caller gets the
// goodbye and no sysop's screen, the host's other streams get nothing, the
// call is logged as the drop file's caller and ends with status 0.
TEST_P(HostHandOffTest, PlaysAWholeCallAsTheReadmeRowSays) {
  auto call = Start();
  ASSERT_TRUE(call->ReadUntil("Your Whim ?", kPatience))
      << call->received() << call->OtherSide() << call->NodeFile("door.err");
  call->Type("Q\xff\xff\x7f\x7f\r");
  EXPECT_TRUE(call->ReadUntil(" Now Returning to ", kPatience))
      << call->received();
  EXPECT_EQ(call->Wait(kPatience), 0);
  EXPECT_EQ(call->received().find("F2=BBS"), std::string::npos);
  EXPECT_EQ(call->received().find("Time Remining"), std::string::npos);
  EXPECT_EQ(call->OtherSide(), "");
  std::string log = call->NodeFile("door.log");
  EXPECT_NE(log.find("John Smith"), std::string::npos) << log;
  EXPECT_NE(log.find(" * Normal door exit"), std::string::npos) << log;
  EXPECT_EQ(log.find("Stale Caller"), std::string::npos) << log;
  EXPECT_FALSE(call->NodeHas("door.err")) << call->NodeFile("door.err");
  EXPECT_EQ(call->NodeFile("LOCKOUT.LST"), "");
  EXPECT_FALSE(call->NodeHas("lockout.log"));
}

// The caller hangs up at the menu and the host does what it does then
// (closes the line, signals): the call ends as a lost carrier.
TEST_P(HostHandOffTest, AHangUpIsALostCarrier) {
  auto call = Start();
  ASSERT_TRUE(call->ReadUntil("Your Whim ?", kPatience))
      << call->received() << call->OtherSide() << call->NodeFile("door.err");
  call->HangUp();
  // The door may outlive the process the host started (a shell it
  // signals): its log tells when the call has ended.
  std::string log;
  for (int waited = 0; waited < kSignalledHost; waited += 20) {
    log = call->NodeFile("door.log");
    if (log.find("Lost Carrier") != std::string::npos) break;
    usleep(20000);
  }
  EXPECT_NE(log.find("Lost Carrier"), std::string::npos) << log;
  call->Wait(kSignalledHost);
  EXPECT_FALSE(call->NodeHas("door.err")) << call->NodeFile("door.err");
}

// `--check` added to the entry, run by the host as a call: it finds what
// the call finds, with nothing to report.
TEST_P(HostHandOffTest, TheEntrysCheckIsReadyUnderTheHost) {
  auto call = Start("--check");
  // Its report, where the caller's side can read it: on the host's
  // terminal, even under a host that stops copying when the door exits.
  if (GetParam().host.line == HostHandOff::Line::kTerminal) {
    call->ReadUntil("\nready", kPatience);
    EXPECT_NE(call->received().find("\nready"), std::string::npos)
        << call->received();
    EXPECT_EQ(call->received().find("problem:"), std::string::npos)
        << call->received();
  }
  EXPECT_EQ(call->Wait(kPatience), 0) << call->received();
}

// At a shell, where no host has opened the caller's descriptor, a check of
// an entry that names one notes it and is ready, whatever the check itself
// opens: the lowest free descriptors are the host's to hand over.
TEST(CheckAtAShell, ADescriptorTheHostOpensIsANote) {
  TempDir node;
  node.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
  node.Write("DOOR.SYS", DoorSysText(DropFile{}));
  for (const char* line : {"telnet:3", "fd:4"}) {
    // The descriptors a test runner may leave open are closed first.
    Process check({"/bin/sh", "-c",
                   "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- " TRESK40_PATH
                   " --check --line " +
                       std::string(line)},
                  node.path(), {{"TRESK_CONSOLE", "none"}});
    EXPECT_EQ(check.Wait(kPatience), 0) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostHandOffTest, ::testing::ValuesIn(Hosts()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tresk::testing
