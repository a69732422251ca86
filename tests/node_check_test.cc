// tresk40 --check: what it reports and its status, on a good node, on
// broken ones and while a call holds the box lock, and that it leaves the
// node as it found it.

#include "game/node_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/file_system.h"
#include "tests/support/child_within.h"
#include "tests/support/forked_call.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// Every file of the node with its bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory iterator
  // gives. Names and bytes are compared; modes and times are not.
  std::map<std::string, std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir.path())) {
    // The name is relative to the node's directory: the 1 skips the slash after it, so
    // "drop/node1" stays whole for a nested entry.
    std::string name = entry.path().string().substr(dir.path().size() + 1);
    // Whatever is not a regular file is recorded by its name alone and never opened.
    files[name] = entry.is_regular_file() ? dir.Read(name) : "<dir>";
  }
  return files;
}

// Carries the report along with the status, so that a failed expectation can print the whole
// report beside it.
struct Checked {
  int status;
  std::string report;
};

// Writes the board unless `written`, then checks it.
Checked Check(TestCall& call, const DoorOptions& options = {},
              bool written = false) {
  // A test that has altered the board itself passes true, since writing the board again here could
  // put back the file it removed or changed.
  if (!written) call.WriteBoard();
  // Taken after the board is written, so that the board's own files do not count as a change made
  // by the check.
  auto before = Snapshot(call.dir);
  Checked out;
  out.status = CheckNode(call.fake.platform, options, out.report);
  // These are EXPECTs because an ASSERT returns without a value and cannot be used in a function
  // that returns Checked. They run for each test that goes through here, so every such report is
  // also tested for leaving the node alone.
  EXPECT_EQ(Snapshot(call.dir), before) << "the node was changed";
  EXPECT_EQ(call.fake.lines.opens, 0) << "a line was opened";
  return out;
}

// A plain substring search. A text with a line feed at both ends, such as "\nready\n", matches a
// whole line only, and one ending in a line feed shows that nothing follows the value.
bool Has(const Checked& c, const std::string& text) {
  return c.report.find(text) != std::string::npos;
}

// The port's line: COM1 as /dev/null, a device any user may use.
struct Environment {
  // Both variables belong to the whole process and overwrite what was there. A test that wants
  // other values must set them after this object is made.
  explicit Environment(const char* console = "none") {
    setenv("TRESK_COM1", "/dev/null", 1);
    setenv("TRESK_CONSOLE", console, 1);
  }
  // The variables are removed, not put back to what they held before the test. Other variables
  // that a test sets are its own to clear.
  ~Environment() {
    unsetenv("TRESK_COM1");
    unsetenv("TRESK_CONSOLE");
  }
};

TEST(NodeCheckTest, AGoodNodeIsReady) {
  Environment env;
  TestCall call;
  Checked c = Check(call);
  EXPECT_EQ(c.status, 0) << c.report;
  // Most texts end in a line feed to pin the full value; "LOCKOUT.LST: present" has none and
  // leaves the rest of its line open.
  for (const char* found :
       {"drop file: " /* path */, "(DOOR.SYS, 52 lines or more, CR LF)",
        "caller: John Smith\n", "location: Springfield, IL\n", "minutes: 60\n",
        "graphics: ANSI colour\n", "port: COM1: /dev/null\n",
        "line: /dev/null: present, readable and writable\n",
        "drop-file mode: strict\n", "terminal: classic\n",
        "character set: cp437\n", "TRESK.DAT: present, readable, writable\n",
        "LOCKOUT.LST: present", "\nready\n"}) {
    EXPECT_TRUE(Has(c, found)) << found << "\n" << c.report;
  }
  // Status 0 does not rule out a warning, so its absence is tested separately.
  EXPECT_FALSE(Has(c, "warning")) << c.report;
}

TEST(NodeCheckTest, EachBrokenNodeIsAProblemWithItsReason) {
  Environment env;
  struct Case {
    const char* what;
    std::function<void(TestCall&)> breakIt;
    // Part of the report, not a whole line: the rest may hold a path that differs from run to run.
    const char* reason;
  } cases[] = {
      {"no DOOR.CFG",
       [](TestCall& c) { std::remove(c.dir.File("DOOR.CFG").c_str()); },
       "DOOR.CFG: No such file or directory (error 53)"},
      {"short DOOR.CFG",
       [](TestCall& c) { c.dir.Write("DOOR.CFG", "a\r\nb\r\n"); },
       "DOOR.CFG line 3: the file ends after 2 lines; DOOR.CFG needs 11 "
       "(error 62)"},
      {"no drop file",
       [](TestCall& c) { std::remove(c.dir.File("DOOR.SYS").c_str()); },
       "no drop file"},
      {"short DOOR.SYS",
       [](TestCall& c) { c.dir.Write("DOOR.SYS", DoorSysText(c.drop, 30)); },
       "DOOR.SYS line 31: the file ends after 30 lines; DOOR.SYS needs 52 "
       "(error 62)"},
      {"unknown port",
       [](TestCall& c) {
         // The lambda is called on the spot to build the text from a copy, so the port changes in
         // the written DOOR.SYS and not in the call's own drop file data.
         c.dir.Write("DOOR.SYS", [&] {
           DropFile d = c.drop;
           d.port = "com1:";
           return DoorSysText(d);
         }());
       },
       "line 1: \"com1:\" is not COM0:, COM1: or COM2: (set "
       "TRESK_DROPFILE=relaxed for this host) (error 68)"},
      {"no such device",
       [](TestCall&) { setenv("TRESK_COM1", "/dev/nonesuch", 1); },
       "line /dev/nonesuch: missing"},
      {"no LOCKOUT.LST",
       [](TestCall& c) { std::remove(c.dir.File("LOCKOUT.LST").c_str()); },
       "LOCKOUT.LST: missing (error 53)"},
      {"no TRESK.DAT",
       [](TestCall& c) { std::remove(c.dir.File("TRESK.DAT").c_str()); },
       "TRESK.DAT: missing (error 53)"},
      {"short TRESK.DAT",
       [](TestCall& c) { c.dir.Write("TRESK.DAT", "12\r\n"); }, "(error 62)"},
  };
  for (const Case& c : cases) {
    TestCall call;
    // The board must be complete before breakIt runs, because the cases remove or replace files
    // that it wrote.
    call.WriteBoard();
    c.breakIt(call);
    Checked out = Check(call, {}, true);
    EXPECT_EQ(out.status, 1) << c.what << "\n" << out.report;
    EXPECT_TRUE(Has(out, "problem: ")) << c.what;
    EXPECT_TRUE(Has(out, c.reason)) << c.what << "\n" << out.report;
    EXPECT_FALSE(Has(out, "\nready\n")) << c.what;
    // The missing-device case changes TRESK_COM1, and env was made once, outside the loop. Without
    // this, the cases after it would report a missing device as well.
    setenv("TRESK_COM1", "/dev/null", 1);
  }
}

// A FIFO where a file should be is a problem that names it; the check
// never waits on it.
TEST(NodeCheckTest, AFifoForAFileIsAProblemAndNoWait) {
  Environment env;
  TempDir scratch;
  // Opening a FIFO for reading normally blocks until a writer comes, and none comes here. Each
  // file is replaced in turn on a new board, so that one FIFO cannot hide another.
  for (const char* name :
       {"DOOR.CFG", "DOOR.SYS", "LOCKOUT.LST", "TRESK.SYS", "BOX.DAT"}) {
    TestCall call;
    call.WriteBoard();
    // mkfifo fails on a name that exists, so the file goes first. Removing a name that is not
    // there is no error.
    std::filesystem::remove(call.dir.File(name));
    ASSERT_EQ(mkfifo(call.dir.File(name).c_str(), 0666), 0);
    const std::string reason =
        call.dir.File(name) + ": a FIFO or a socket, not a file (error 68)";
    // The check runs in a child with a deadline, so a blocked open costs one child and not the
    // whole test run.
    int status = RunInChildWithin(20000, [&] {
      std::string report;
      int code = CheckNode(call.fake.platform, {}, report);
      // The child's memory is not the parent's, so the report comes back through a file. It lies
      // in a directory of its own, outside the board being checked.
      scratch.Write("report", report);
      // One exit status carries both conditions: 0 means that the check returned 1 and that its
      // report names this FIFO as the problem.
      return code == 1 && report.find("problem: " + reason) != std::string::npos
                 ? 0
                 : 1;
    });
    // Tested before the exit status, so that a check that hangs is told apart from one that
    // reports the wrong thing.
    ASSERT_NE(status, kChildKilledAtDeadline) << name << ": the check waits";
    EXPECT_TRUE(ExitedWith(status, 0)) << name << ": status " << status << "\n"
                                       << scratch.Read("report");
  }
}

// The file system of the game directory is told; one that other machines
// may share is a warning.
TEST(NodeCheckTest, TheGameDirectorysFileSystemIsTold) {
  Environment env;
  TestCall call;
  Checked c = Check(call);
  FileSystemKind kind;
  // The file system under the temporary directory depends on the machine that runs the test, so
  // the expected name and kind are asked for here instead of being written down.
  ASSERT_EQ(DescribeFileSystem(call.dir.path(), kind), 0);
  // The report gives the resolved path, which differs from the directory's own when a symbolic
  // link leads to it.
  std::string real = std::filesystem::canonical(call.dir.path()).string();
  EXPECT_TRUE(Has(c, "file system: " + real + ": " + kind.name + "\n"))
      << c.report;
  // Compares two truth values: the warning must be there on a shared file system and must be
  // absent on any other.
  EXPECT_EQ(Has(c, "warning: " + real + " is on " + kind.name), kind.shared)
      << c.report;
  // The table tests the classification by number alone, with no need to mount anything. A number
  // that is not known is named by its value, "type 0x12345678", and counts as not shared, so it
  // brings no warning.
  struct Case {
    unsigned long magic;
    const char* name;
    bool shared;
  } kinds[] = {
      {0xEF53, "ext4", false},    {0x01021994, "tmpfs", false},
      {0x58465342, "xfs", false}, {0x6969, "nfs", true},
      {0x65735546, "fuse", true}, {0xFF534D42, "cifs", true},
      {0xFE534D42, "smb2", true}, {0x00C36400, "ceph", true},
      {0x01021997, "9p", true},   {0x12345678, "type 0x12345678", false},
  };
  for (const Case& k : kinds) {
    EXPECT_EQ(FileSystemKindOf(k.magic).name, k.name);
    EXPECT_EQ(FileSystemKindOf(k.magic).shared, k.shared) << k.name;
  }
}

// These settings give a warning and still status 0, unlike the broken nodes above. The COM0 case
// relies on Environment's console of "none".
TEST(NodeCheckTest, UnplayableSettingsWarnAndStayReady) {
  struct Case {
    const char* what;
    std::function<void(TestCall&)> setUp;
    const char* warning;
  } cases[] = {
      {"COM0 with no console", [](TestCall& c) { c.drop.port = "COM0:"; },
       "warning: COM0 is a local call and there is no console"},
      {"time-out 0", [](TestCall& c) { c.config.inputTimeoutMinutes = "0"; },
       "warning: DOOR.CFG line 11: a keyboard time-out of \"0\" minutes"},
      {"time-out -2", [](TestCall& c) { c.config.inputTimeoutMinutes = "-2"; },
       "warning: DOOR.CFG line 11"},
  };
  for (const Case& c : cases) {
    Environment env;
    TestCall call;
    // Comes before Check, which writes the board: a change to the drop file data or the
    // configuration made later would miss the files.
    c.setUp(call);
    Checked out = Check(call);
    EXPECT_EQ(out.status, 0) << c.what << "\n" << out.report;
    EXPECT_TRUE(Has(out, c.warning)) << c.what << "\n" << out.report;
  }
}

TEST(NodeCheckTest, ABoxLockHeldByACallDoesNotStopIt) {
  Environment env;
  TestCall call;
  // 525 bytes make three records of 175, the count expected in the report.
  call.dir.Write("BOX.DAT", std::string(175 * 3, ' '));
  // A flock belongs to the open file description, so this descriptor conflicts with one that the
  // check opens for itself, even in the same process. It must stay open until Check returns,
  // because closing it gives up the lock.
  int fd = open(call.dir.File("BOX.DAT").c_str(), O_RDWR);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  Checked c = Check(call);
  close(fd);
  EXPECT_EQ(c.status, 0) << c.report;
  EXPECT_TRUE(Has(c, "BOX.DAT records: 3; no journal pending\n")) << c.report;
}

TEST(NodeCheckTest, RelaxedReadsTheHostsDoor32Sys) {
  Environment env;
  TestCall call;
  // Without DOOR.SYS, door32.sys is the drop file left to find.
  call.writeDoorSys = false;
  call.dir.Write("door32.sys",
                 "2\n-1\n38400\nHost\n1\nJohn Smith\nJS\n10\n45\n1\n1\n");
  DoorOptions options;
  // The mode and the setting's text are separate fields; the last expectation needs both, the word
  // "relaxed" and the source in brackets.
  options.dropFileMode = DropFileMode::kRelaxed;
  options.dropFileSetting = "relaxed";
  Checked c = Check(call, options);
  EXPECT_TRUE(Has(c, "(DOOR32.SYS, 11 lines, LF)")) << c.report;
  EXPECT_TRUE(Has(c, "port: named by the drop file: stdio\n")) << c.report;
  EXPECT_TRUE(Has(c, "minutes: 45\n")) << c.report;
  EXPECT_TRUE(Has(c, "drop-file mode: relaxed (TRESK_DROPFILE=relaxed)\n"));
}

// Standard input and output on a terminal that is no one's controlling
// terminal, as at a sysop's shell, while it lives.
struct StdioOnATerminal {
  // The member initialisers have already run, so savedIn and savedOut hold the original streams
  // before descriptors 0 and 1 are replaced.
  StdioOnATerminal() {
    // Text still buffered would otherwise come out on the terminal instead of the test's own
    // output.
    std::fflush(stdout);
    dup2(terminal.slave(), 0);
    dup2(terminal.slave(), 1);
  }
  // The body runs before the members are destroyed, so descriptors 0 and 1 leave the terminal
  // while it still exists.
  ~StdioOnATerminal() {
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
  }
  Pty terminal;
  int savedIn = dup(0);
  int savedOut = dup(1);
};

// Run at a shell, the check cannot see what a host hands the door for each
// call: the line and the console are told as the call would choose them,
// and what the host opens or writes only for a call is a note, not a
// problem.
TEST(NodeCheckTest, TellsWhatACallWouldUseWhereTheHostMakesItPerCall) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;  // "" unsets
    std::function<void(TestCall&, DoorOptions&)> setUp;
    int status;
    // Each of these must be in the report; the order does not matter.
    std::vector<std::string> found;
  } cases[] = {
      {"--line stdio",
       {{"TRESK_CONSOLE", ""}},
       [](TestCall&, DoorOptions& o) { o.line = "stdio"; },
       0,
       {"console: none (standard input and output are the line stdio)\n",
        "line: stdio: standard input a terminal"}},
      {"TRESK_COM1=stdio",
       {{"TRESK_CONSOLE", ""}, {"TRESK_COM1", "stdio"}},
       [](TestCall&, DoorOptions&) {},
       0,
       {"console: none (standard input and output are the line "
        "TRESK_COM1=stdio)\n"}},
      {"the host's descriptor",
       {},
       [](TestCall&, DoorOptions& o) { o.line = "telnet:250"; },
       0,
       {"line: telnet:250: not open\n",
        "note: descriptor 250 is opened by the host for each call"}},
      {"DOOR32.SYS with the host's socket",
       {},
       [](TestCall& c, DoorOptions& o) {
         c.writeDoorSys = false;
         c.dir.Write("door32.sys",
                     "2\n250\n38400\nHost\n1\nJohn Smith\nJS\n10\n45\n1\n");
         o.dropFileMode = DropFileMode::kRelaxed;
       },
       0,
       {"port: named by the drop file: telnet:250\n",
        "note: descriptor 250 is opened by the host for each call"}},
      {"COM2 with no setting",
       {{"TRESK_COM2", ""}},
       [](TestCall& c, DoorOptions&) { c.drop.port = "COM2:"; },
       0,
       {"port: COM2: /dev/ttyS1\n",
        "note: under a host's terminal (one a host makes for the door, with "
        "or without its shell between) this port is standard input and "
        "output; elsewhere it is /dev/ttyS1"}},
      {"a remote call at a terminal, console unset",
       {{"TRESK_CONSOLE", ""}},
       [](TestCall&, DoorOptions&) {},
       0,
       {"console: this terminal (standard input and output)\n",
        "note: under a host's terminal (one a host makes for the door) the "
        "call has no console"}},
      {"a drop file written for each call",
       {},
       [](TestCall& c, DoorOptions& o) {
         c.writeDoorSys = false;
         // The directory is made and the file is not. That is the state between two calls, so a
         // note and status 0 are expected; in the next case the directory is missing too, which is
         // a problem with status 1.
         std::filesystem::create_directories(c.dir.File("drop/node1"));
         o.dropFile = c.dir.File("drop/node1/DOOR.SYS");
       },
       0,
       {"DOOR.SYS: missing\n",
        "note: the drop file is missing where --dropfile names it: a host "
        "that writes it for each call and deletes it after (ENiGMA\xC2\xBD) "
        "has none between calls; to check it, run this check while a caller "
        "is in the door\n"}},
      {"a drop file in a directory that is not there",
       {},
       [](TestCall& c, DoorOptions& o) {
         c.writeDoorSys = false;
         o.dropFile = c.dir.File("drop/node9/DOOR.SYS");
       },
       1,
       {"problem: "}},
  };
  for (const Case& c : cases) {
    Environment env;
    // Applied after Environment has set its defaults, so a case's own values win.
    for (const auto& [name, value] : c.env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    TestCall call;
    DoorOptions options;
    c.setUp(call, options);
    Checked out;
    {
      // The inner block ends before the expectations, so that their failure messages go to the
      // real standard output and not to the terminal.
      StdioOnATerminal shell;
      out = Check(call, options);
    }
    // Environment's destructor does not clear this one.
    unsetenv("TRESK_COM2");
    EXPECT_EQ(out.status, c.status) << c.what << "\n" << out.report;
    for (const std::string& found : c.found) {
      EXPECT_TRUE(Has(out, found)) << c.what << ": " << found << "\n"
                                   << out.report;
    }
  }
}

// The settings as a call merges them: each value with where it came from,
// and a settings file that a call could not use as a problem.
TEST(NodeCheckTest, TellsWhereEachSettingCameFrom) {
  Environment env;
  TestCall call;
  call.WriteBoard();
  call.dir.Write(
      "TRESK40.INI",
      "# node 1\r\nTRESK_TERMINAL=modern\r\nTRESK_CONSOLE=/dev/tty\r\n"
      "line=/dev/null\r\nTRESK_INPUT=utf8\r\n");
  // Kept for all three loads below, so that only the settings file differs between the reports.
  DoorArguments args = ParseDoorArguments({"--dropfile", call.dir.path()});
  DoorOptions options = DoorOptionsFor(
      args, LoadSettingsFile(call.fake.platform.files, call.dir.path(), ""));
  Checked c = Check(call, options, true);
  // Neither may linger in the environment: the next report must show TRESK_TERMINAL as unset. They
  // are cleared only after the check has run.
  unsetenv("TRESK_TERMINAL");
  unsetenv("TRESK_INPUT");
  EXPECT_EQ(c.status, 0) << c.report;
  // A braced list in a range for needs one element type, so the plain literals are wrapped to
  // match the concatenated strings. The last text shows that a line taken from the settings file
  // is still reported as named by --line.
  for (const std::string& found : {
           "settings file: " + call.dir.File("TRESK40.INI") + "\n",
           "setting dropfile: " + call.dir.path() + " (command line)\n",
           std::string("setting line: /dev/null (settings file line 4)\n"),
           std::string("setting TRESK_COM1: /dev/null (environment)\n"),
           std::string("setting TRESK_COM2: unset (default)\n"),
           // The environment's wins over the file's.
           std::string("setting TRESK_CONSOLE: none (environment)\n"),
           std::string("setting TRESK_TERMINAL: modern (settings file line "
                       "2)\n"),
           std::string("terminal: modern (TRESK_TERMINAL=modern)\n"),
           std::string("input character set: utf8 (TRESK_INPUT=utf8)\n"),
           std::string("character set: cp437\n"),
           std::string("port: named by --line: /dev/null\n"),
       }) {
    EXPECT_TRUE(Has(c, found)) << found << "\n" << c.report;
  }

  call.dir.Write("TRESK40.INI", "TRESK_CONSOLE=none\nTRESK_TERMINAL=vt100\n");
  options = DoorOptionsFor(
      args, LoadSettingsFile(call.fake.platform.files, call.dir.path(), ""));
  c = Check(call, options, true);
  EXPECT_EQ(c.status, 1) << c.report;
  EXPECT_TRUE(Has(c, "problem: " + call.dir.File("TRESK40.INI") +
                         " line 2: TRESK_TERMINAL=\"vt100\": not classic or "
                         "modern (error 5)\n"))
      << c.report;
  EXPECT_TRUE(Has(c, "setting TRESK_TERMINAL: unset (default)\n")) << c.report;

  // With the file gone, the same arguments must give a report that says there is none.
  std::remove(call.dir.File("TRESK40.INI").c_str());
  c = Check(call,
            DoorOptionsFor(args, LoadSettingsFile(call.fake.platform.files,
                                                  call.dir.path(), "")),
            true);
  EXPECT_TRUE(Has(c, "settings file: none (no tresk40.ini)\n")) << c.report;
}

}  // namespace
}  // namespace tresk::testing
