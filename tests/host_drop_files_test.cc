// Drop files as each BBS host writes them, read exactly (the default) and
// relaxed (TRESK_DROPFILE=relaxed): each host's file reaches the main menu
// over the right kind of line, with the caller's name, minutes and colour.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "door/door_options.h"
#include "door/drop_file.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "platform/dos_error.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// An opener that takes every port number and line name, recording them,
// and hands the door the fake line; a port not understood fails as on the
// machine.
class AnyLineOpener final : public LineOpener {
 public:
  // Keeps only a reference, so the fake opener must outlive this object. RunHost declares the
  // TestCall first for that reason.
  explicit AnyLineOpener(LineOpener& fake) : fake_(fake) {}
  std::unique_ptr<Line> Open(const std::string& port,
                             const std::string& speed) override {
    // Recorded before the fake is asked, so an open that then fails still shows in the list. Port
    // "3" is noted as "COM3", and an empty port as plain "COM".
    opened.push_back("COM" + port);
    // Any port that is not empty becomes "1": COM5 is recorded as such but plays on the same fake
    // line as COM1. An empty one is passed on unchanged, so that the fake decides how it fails.
    return fake_.Open(port.empty() ? port : "1", speed);
  }
  std::unique_ptr<Line> OpenNamed(const std::string& lineName,
                                  const std::string& speed) override {
    // Names go in without a prefix, so "stdio" and "telnet:6" can be told from numbered ports.
    opened.push_back(lineName);
    return fake_.Open("1", speed);
  }
  // In the order of the calls. The relaxed test compares the whole list with one entry, so a
  // second attempt at a line fails it too.
  std::vector<std::string> opened;

 private:
  LineOpener& fake_;
};

// A socket of this process, open for the length of a test.
struct SocketPair {
  // Only fds[0] goes into the drop files. It has to be a descriptor really open in this process,
  // since the case with handle 250 expects another line for one that is not.
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

struct Lines {
  std::vector<std::string> lines;
  // Written after each line, the last included: lines "a" and "b" give "a\r\nb\r\n". The Linux
  // hosts' cases change it to a bare line feed.
  std::string end = "\r\n";
  std::string Text() const {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
  }
};

// A DOOR.SYS of `count` lines with the lines the door reads set.
Lines DoorSys(const std::string& port, int count, const std::string& speed,
              const std::string& minutes, const std::string& graphics) {
  // Index n holds line n + 1 of the file. `count` must be at least 11, because indexes up to 10
  // are set without a check.
  Lines file{std::vector<std::string>(count, "x")};
  file.lines[0] = port;
  file.lines[1] = speed;
  file.lines[9] = "John Smith";
  file.lines[10] = "Springfield, IL";
  if (count >= 19) file.lines[18] = minutes;
  if (count >= 20) file.lines[19] = graphics;
  return file;
}

// A DOOR32.SYS: comm type, handle, speed, BBS name, user number, real
// name, handle, security, minutes, emulation, node.
Lines Door32Sys(const std::string& type, const std::string& handle,
                const std::string& emulation, bool realName = true) {
  // Without a real name the sixth line stays in place but empty, so the lines after it keep their
  // numbers.
  return {{type, handle, "38400", "Host BBS", "7", realName ? "John Smith" : "",
           "JSmith", "10", "60", emulation, "1"}};
}

// Negative, to stay apart from 0 for a played call and from the door.err numbers in the table, 62
// and 68.
constexpr int kNotice = -1;  // the missing-drop-file notice

struct HostCase {
  const char* host;
  const char* fileName;
  // A function and not a text, because a DOOR32.SYS holds the socket's number, known only once the
  // test has opened the pair.
  std::function<Lines(int socketFd)> file;
  int strictError;          // 0 plays, kNotice, or door.err's number
  // "telnet:" is only the start of the name; the relaxed test adds the socket's number.
  const char* relaxedLine;  // the line a relaxed call opens ("" none)
  // Holds for the relaxed run only. The exact run works out its own value, as the RIP caller gets
  // colour in one and not in the other.
  bool ansi;
  // Last and with a default, so that only the host that gives no real name has to state the alias
  // expected instead.
  const char* name = "John Smith";
};

std::vector<HostCase> HostCases() {
  auto lf = [](Lines l) {
    l.end = "\n";
    return l;
  };
  // Where a file breaks two exact rules, the table says which error comes out: the Maximus file
  // has COM5: and only 31 lines, and 62 for the short file is expected, not 68 for the port. Every
  // DOOR32.SYS host expects the notice under the exact rules, just as if it had left no drop file.
  return {
      {"Synchronet (native)", "door.sys",
       [](int) { return DoorSys("COM1:", 52, "57600", "60", "GR"); }, 0, "COM1",
       true},
      {"ENiGMA DOOR.SYS", "DOOR.SYS",
       [](int) { return DoorSys("COM1:", 52, "57600", "60", "GR"); }, 0, "COM1",
       true},
      {"WWIV on Linux", "door.sys",
       [lf](int) { return lf(DoorSys("COM1", 52, "38400", "60", "GR")); }, 68,
       "COM1", true},
      {"Renegade, third port", "DOOR.SYS",
       [](int) { return DoorSys("COM3:", 52, "19200", "60", "GR"); }, 68,
       "COM3", true},
      {"Renegade, RIP caller", "DOOR.SYS",
       [](int) { return DoorSys("COM1:", 52, "19200", "60", "RIP"); }, 0,
       "COM1", true},
      {"Telegard Linux", "DOOR.SYS",
       [lf](int) {
         return lf(DoorSys(" COM1: ", 31, "  2400", "   60", " GR "));
       },
       62, "COM1", true},
      {"Maximus fork", "Door.Sys",
       [](int) { return DoorSys("COM5:", 31, "38400", "60", "NG"); }, 62,
       "COM5", false},
      {"Mystic, Magicka, Envy: telnet socket", "DOOR32.SYS",
       [](int fd) { return Door32Sys("2", std::to_string(fd), "1"); }, kNotice,
       "telnet:", true},
      {"ENiGMA DOOR32.SYS, stdio", "door32.sys",
       [](int) { return Door32Sys("2", "-1", "ANSI"); }, kNotice, "stdio",
       true},
      {"WWIV socket mode", "door32.sys",
       [lf](int fd) { return lf(Door32Sys("0", std::to_string(fd), "1")); },
       kNotice, "telnet:", true},
      {"stdio host, handle not open", "DOOR32.SYS",
       [](int) { return Door32Sys("0", "250", "0"); }, kNotice, "stdio", false},
      {"serial board DOOR32.SYS, alias only", "DOOR32.SYS",
       [](int) { return Door32Sys("1", "0", "RIP", false); }, kNotice, "COM1",
       true, "JSmith"},
  };
}

struct Outcome {
  int error = 0;  // door.err's number, kNotice, or 0
  std::vector<std::string> opened;
  std::string sent;
  bool nameShown = false;
  bool minutesShown = false;
  std::string reason;
};

// Plays one call with the host's file as its drop file, then gathers the outcome from four places:
// door.err, the console's frames, the opener's list and the bytes sent to the caller.
Outcome RunHost(const HostCase& c, DropFileMode mode, int socketFd) {
  TestCall call;
  // Keeps the board's set-up from adding a DOOR.SYS of its own, which would hide whether the
  // host's file was found.
  call.writeDoorSys = false;
  call.dir.Write(c.fileName, c.file(socketFd).Text());
  call.WriteBoard();
  AnyLineOpener opener(call.fake.lines);
  Platform platform = call.fake.platform;
  // The fake platform's parts in their declared order, with only the line opener exchanged, so
  // that the opens are recorded while the rest stays the fake's.
  Platform withOpener{platform.console, platform.clock, platform.waiter,
                      opener,           platform.files, platform.workDir};
  Outcome out;
  DoorOptions options;
  options.dropFileMode = mode;
  options.reportReason = [&](const std::string& r) { out.reason = r; };
  RunDoor(withOpener, {}, GameStart, {}, options);
  std::string err = call.dir.Read("door.err");
  size_t at = err.find(" * ERROR ");
  // The marker is 9 characters long, so the number starts at `at + 9`; stoi stops at the first
  // character after the digits. Only the first entry in door.err counts.
  if (at != std::string::npos) out.error = std::stoi(err.substr(at + 9));
  // All frames are searched, not just the last, because the notice and the status line may have
  // been drawn over by the end of the call. Rows count from 1.
  for (const Screen& frame : call.fake.console.frames()) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (frame.RowText(row).find("DOOR.SYS File Not Found!") !=
          std::string::npos) {
        out.error = kNotice;
      }
      std::string text = frame.RowText(row);
      // The space before the name stops a match on the tail of a longer word. For the alias case
      // the text sought is " JSmith on at ".
      if (text.find(std::string(" ") + c.name + " on at ") !=
          std::string::npos) {
        out.nameShown = true;
      }
      // Every host's file gives 60 minutes, and some frame must show 56 left. The spelling is the
      // screen's own and has to match it, and the space after the number rules out 560.
      if (text.find("Time Remining: 56 ") != std::string::npos) {
        out.minutesShown = true;
      }
    }
  }
  out.opened = opener.opened;
  out.sent = call.fake.line->sent;
  return out;
}

TEST(HostDropFilesTest, EachHostsFileReachesTheMenuRelaxed) {
  SocketPair socket;
  for (const HostCase& c : HostCases()) {
    Outcome out = RunHost(c, DropFileMode::kRelaxed, socket.fds[0]);
    std::string line = c.relaxedLine;
    // With descriptor 5, for example, the line expected is "telnet:5".
    if (line == "telnet:") line += std::to_string(socket.fds[0]);
    EXPECT_EQ(out.error, 0) << c.host;
    EXPECT_EQ(out.opened, std::vector<std::string>{line}) << c.host;
    EXPECT_NE(out.sent.find("Your Whim ?"), std::string::npos) << c.host;
    EXPECT_TRUE(out.nameShown) << c.host;
    EXPECT_TRUE(out.minutesShown) << c.host;
    // Compares two truth values, so it checks both ways: an escape byte must be there for a colour
    // caller and must be absent for the NG and emulation 0 callers.
    EXPECT_EQ(out.sent.find('\x1b') != std::string::npos, c.ansi) << c.host;
    EXPECT_EQ(out.reason, "") << c.host;
  }
}

TEST(HostDropFilesTest, TheExactRulesKeepTodaysResults) {
  SocketPair socket;
  for (const HostCase& c : HostCases()) {
    Outcome out = RunHost(c, DropFileMode::kStrict, socket.fds[0]);
    EXPECT_EQ(out.error, c.strictError) << c.host;
    // Only cases with strictError 0 may look at lines[19] below. They are all 52-line DOOR.SYS
    // files, while a DOOR32.SYS has 11 lines and the index would run past its end.
    if (c.strictError == 0) {
      EXPECT_NE(out.sent.find("Your Whim ?"), std::string::npos) << c.host;
      // RIP is no colour code to the exact rules.
      bool ansi = std::string(c.file(0).lines[19]) == "GR";
      EXPECT_EQ(out.sent.find('\x1b') != std::string::npos, ansi) << c.host;
    } else {
      // A call refused under the exact rules sends the caller not one byte, yet still reports a
      // reason.
      EXPECT_EQ(out.sent, "") << c.host;
      EXPECT_NE(out.reason, "") << c.host;
    }
  }
}

TEST(HostDropFilesTest, AFailureNamesTheFileTheLineAndTheCause) {
  struct Case {
    const char* what;
    std::string doorSys;  // empty: none
    DropFileMode mode;
    std::string reason;
  } cases[] = {
      {"WWIV's line 1, exact rules",
       DoorSys("COM1", 52, "2400", "60", "GR").Text(), DropFileMode::kStrict,
       "tresk40: DOOR.SYS line 1: \"COM1\" is not COM0:, COM1: or COM2: (set "
       "TRESK_DROPFILE=relaxed for this host) (error 68)"},
      {"no port, relaxed", DoorSys("LPT1", 52, "2400", "60", "GR").Text(),
       DropFileMode::kRelaxed,
       "tresk40: DOOR.SYS line 1: \"LPT1\" is not COMn (n from 0 to 99) "
       "(error 68)"},
      {"30 lines", DoorSys("COM1:", 30, "2400", "60", "GR").Text(),
       DropFileMode::kStrict,
       "tresk40: DOOR.SYS line 31: the file ends after 30 lines; DOOR.SYS "
       "needs 52 (error 62)"},
      {"19 lines relaxed", DoorSys("COM1:", 19, "2400", "60", "GR").Text(),
       DropFileMode::kRelaxed,
       "tresk40: DOOR.SYS line 20: the file ends after 19 lines; DOOR.SYS "
       "needs 20 (error 62)"},
      {"no drop file", "", DropFileMode::kStrict,
       "tresk40: door.sys: no drop file (DOOR.SYS File Not Found!); a local "
       "test run needs LOCAL"},
  };
  for (const Case& c : cases) {
    TestCall call;
    if (c.doorSys.empty()) {
      call.writeDoorSys = false;
    } else {
      call.dir.Write("DOOR.SYS", c.doorSys);
    }
    call.WriteBoard();
    std::string reason;
    DoorOptions options;
    options.dropFileMode = c.mode;
    options.reportReason = [&](const std::string& r) { reason = r; };
    RunDoor(call.fake.platform, {}, GameStart, {}, options);
    // Paths are named as the door found them, from the node directory.
    std::string expected = c.reason;
    expected.insert(std::string("tresk40: ").size(), call.dir.path() + "/");
    EXPECT_EQ(reason, expected) << c.what;
  }
}

TEST(HostDropFilesTest, DropFileOptionNamesAFileOrItsDirectory) {
  struct Case {
    const char* given;
    bool found;
  } cases[] = {{"node2", true},
               {"node2/", true},
               {"node2/DOOR.SYS", true},
               {"node3", false}};
  for (const Case& c : cases) {
    // A new call for each case, so that a log left by one that found the file cannot pass for the
    // next.
    TestCall call;
    call.writeDoorSys = false;
    DropFile other = call.drop;
    // This name stands only in the file under node2, so finding it in the door's records proves
    // which file was read.
    other.name = "Mary Jones";
    // Written in lower case while one case asks for node2/DOOR.SYS, so the name must be found
    // whatever its case.
    call.dir.Write("node2/door.sys", DoorSysText(other));
    // Makes node3 a directory that exists but holds no drop file.
    call.dir.Write("node3/.keep", "");
    call.WriteBoard();
    DoorOptions options;
    options.dropFile = c.given;
    RunDoor(call.fake.platform, {}, GameStart, {}, options);
    EXPECT_EQ(
        call.dir.Read("LASTPLAY.DAT").find("Mary") != std::string::npos ||
            call.dir.Read("door.log").find("Mary Jones") != std::string::npos,
        c.found)
        << c.given;
  }
}

// A host that runs the door on a terminal it made for it (WWIV's STDIO
// mode) may leave the caller's socket open in the door and name it with
// comm type 0, while it reads that socket itself: there the terminal is
// the line. Comm type 2 names a telnet socket whatever standard input is.
TEST(HostDropFilesTest, ATypeZeroHandleGivesWayToTheHostsTerminal) {
  // Only descriptor 6 counts as open, whatever this process has open, so the result does not
  // depend on the test runner.
  auto open = [](int fd) { return fd == 6; };
  struct Case {
    const char* type;
    bool onHostTerminal;
    const char* line;
  } cases[] = {
      {"0", false, "telnet:6"},
      {"0", true, "stdio"},
      {"2", true, "telnet:6"},
  };
  for (const Case& c : cases) {
    DropFileResult result = ParseDoor32Sys(Door32Sys(c.type, "6", "1").Text(),
                                           open, c.onHostTerminal);
    // Must stop the test here, since std::get on the next line throws if the result holds a
    // failure.
    ASSERT_TRUE(std::holds_alternative<DropFileValues>(result)) << c.type;
    EXPECT_EQ(std::get<DropFileValues>(result).lineName, c.line)
        << "comm type " << c.type
        << (c.onHostTerminal ? ", host's terminal" : "");
  }
}

// In relaxed mode TRESK_COMn comes before TRESK_COM, and without either port n is /dev/ttyS(n-1),
// so 3 gives /dev/ttyS2. A bare "fd" or "telnet" takes the port as its descriptor: port 5 with
// "fd" gives "fd:5". An empty result means the port has no line, as for 0 and 100.
TEST(HostDropFilesTest, PortsFindTheirLineInTheEnvironment) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env;
    const char* port;
    const char* line;
  } cases[] = {
      {"strict COM1 default", {}, "1", "/dev/ttyS0"},
      {"strict COM2 set", {{"TRESK_COM2", "fd:4"}}, "2", "fd:4"},
      {"strict ignores TRESK_COM", {{"TRESK_COM", "stdio"}}, "1", "/dev/ttyS0"},
      {"strict has no COM3", {{"TRESK_COM3", "stdio"}}, "3", ""},
      {"relaxed COM3 default",
       {{"TRESK_DROPFILE", "relaxed"}},
       "3",
       "/dev/ttyS2"},
      {"relaxed TRESK_COM for every port",
       {{"TRESK_DROPFILE", "Relaxed"}, {"TRESK_COM", "stdio"}},
       "7",
       "stdio"},
      {"relaxed TRESK_COMn wins",
       {{"TRESK_DROPFILE", "relaxed"},
        {"TRESK_COM", "stdio"},
        {"TRESK_COM7", "/dev/ttyUSB0"}},
       "7",
       "/dev/ttyUSB0"},
      {"relaxed fd alone is descriptor n",
       {{"TRESK_DROPFILE", "relaxed"}, {"TRESK_COM", "fd"}},
       "5",
       "fd:5"},
      {"relaxed telnet alone is descriptor n",
       {{"TRESK_DROPFILE", "relaxed"}, {"TRESK_COM12", "telnet"}},
       "12",
       "telnet:12"},
      {"no port 100", {{"TRESK_DROPFILE", "relaxed"}}, "100", ""},
      {"no port 0", {{"TRESK_DROPFILE", "relaxed"}}, "0", ""},
  };
  // Must list every variable the cases set, or a value would carry over into the next case.
  // TRESK_COM1 is set by none, but one left in the runner's environment would spoil the COM1
  // default.
  const char* names[] = {"TRESK_DROPFILE", "TRESK_COM",  "TRESK_COM2",
                         "TRESK_COM3",     "TRESK_COM7", "TRESK_COM12",
                         "TRESK_COM1"};
  for (const Case& c : cases) {
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    // Read anew for each case, after its variables are set. The value "Relaxed" in one case shows
    // that capitals do not matter.
    bool relaxed =
        DoorOptionsFromEnvironment().dropFileMode == DropFileMode::kRelaxed;
    EXPECT_EQ(PortLineName(c.port, relaxed), c.line) << c.what;
  }
  for (const char* name : names) unsetenv(name);
}

}  // namespace
}  // namespace tresk::testing
