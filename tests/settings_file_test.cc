// The settings file: its lines read, its faults named with their line,
// the command line and the environment over it, and a file that cannot be
// used ending the call through the failure exit.

#include "formats/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/door_options.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// Every setting a file may put into the environment, as it stood before
// the test, put back after it.
class SavedEnvironment {
 public:
  // Saves and clears the listed settings and ports 3 to 99, so that a test starts with none set.
  // Options of the call are passed over, as they are not environment variables. No name may come
  // twice: the second entry would be saved as unset, and the destructor would then remove the
  // value it had just put back.
  SavedEnvironment() {
    std::vector<std::string> names = ListedSettingNames();
    for (int n = 3; n <= 99; ++n)
      names.push_back("TRESK_COM" + std::to_string(n));
    for (const std::string& name : names) {
      if (IsCallOption(name)) continue;
      const char* value = std::getenv(name.c_str());
      // The value is copied before unsetenv, after which the pointer from getenv may no longer
      // hold.
      saved_.push_back(
          {name, value ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name.c_str());
    }
  }
  // Runs also when an ASSERT ends the test early, so one test's settings do not reach the next.
  ~SavedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        // A variable that was not there is removed, not set to an empty value, which getenv would
        // tell apart.
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // No value means the variable was not set, as distinct from set but empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Puts a whole list into one string, such as "1:line=stdio|", so that one comparison covers line
// numbers, names, values and order.
std::string Shown(const std::vector<SettingLine>& lines) {
  std::string out;
  for (const SettingLine& s : lines) {
    out += std::to_string(s.line) + ":" + s.name + "=" + s.value + "|";
  }
  return out;
}

TEST(SettingsFileTest, ReadsNameValueLinesAndNamesTheFirstBadOne) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string settings;  // as Shown gives them
    // Lines count from 1, with comments and blank ones included; 0 is a problem of the whole file.
    int badLine;           // -1: no problem
    std::string why;       // a part of the problem's reason
  };
  const Case cases[] = {
      {"DOS line ends, comments and blanks",
       "# node 1\r\n\r\nTRESK_COM1=telnet:3\r\n   \r\n  # more\r\n"
       "line = fd:5 \r\nTRESK_CONSOLE=none",
       "3:TRESK_COM1=telnet:3|6:line=fd:5|7:TRESK_CONSOLE=none|", -1, ""},
      {"Unix line ends, names in any case, tabs around",
       "dropFile\t=\t/bbs/node 1/DOOR.SYS\ntresk_com12=telnet\n"
       "Tresk_DropFile=Relaxed\n",
       "1:dropfile=/bbs/node 1/DOOR.SYS|2:TRESK_COM12=telnet|"
       "3:TRESK_DROPFILE=Relaxed|",
       -1, ""},
      {"an editor's mark, a '#' inside a value, a Ctrl-Z end",
       "\xEF\xBB\xBFTRESK_RUNTIME_DIR=/run/bbs#1\r\n\x1a"
       "not read\r\n",
       "1:TRESK_RUNTIME_DIR=/run/bbs#1|", -1, ""},
      {"empty", "", "", -1, ""},
      {"unknown name", "TRESK_COM1=stdio\n\nTRESK_COLOUR=1\n",
       "1:TRESK_COM1=stdio|", 3, "no setting is named \"TRESK_COLOUR\""},
      {"no port 0", "TRESK_COM0=stdio\n", "", 1, "no setting"},
      {"no port 100", "TRESK_COM100=stdio\n", "", 1, "no setting"},
      {"no equals sign", "TRESK_CONSOLE none\n", "", 1, "is not NAME=value"},
      {"a section header", "[tresk]\n", "", 1, "is not NAME=value"},
      {"no value", "TRESK_CONSOLE = \n", "", 1, "TRESK_CONSOLE has no value"},
      {"set twice", "line=stdio\r\n# x\r\nLINE=fd:3\r\n", "1:line=stdio|", 3,
       "line is set again (first on line 1)"},
      {"a value the setting does not take", "TRESK_TERMINAL=Modern\n", "", 1,
       "TRESK_TERMINAL=\"Modern\": not classic or modern"},
      {"TRESK_INPUT", "TRESK_INPUT=utf-8\n", "", 1, "not cp437 or utf8"},
      {"a connect time-out", "TRESK_CONNECT_TIMEOUT= 30 \n",
       "1:TRESK_CONNECT_TIMEOUT=30|", -1, ""},
      {"a connect time-out that is no number", "TRESK_CONNECT_TIMEOUT=0\n", "",
       1, "TRESK_CONNECT_TIMEOUT=\"0\": no whole number of seconds"},
      {"drop-file rules", "TRESK_DROPFILE=/bbs/door.sys\n", "", 1,
       "not relaxed or strict"},
      {"a line that names none", "line=telnet:\n", "", 1,
       "no descriptor number after telnet:"},
      {"a port's line that names none", "TRESK_COM=tcp:bbs\n", "", 1,
       "not tcp:HOST:PORT"},
      {"a control character", "TRESK_CONSOLE=/dev/tty\x1b[2J\n", "", 1,
       "a control character"},
      {"a CR inside a line", "TRESK_COM1=stdio\rTRESK_COM2=stdio\n", "", 1,
       "a control character"},
      {"a line too long",
       "TRESK_CONSOLE=none\n" + std::string("TRESK_RUNTIME_DIR=") +
           std::string(kMaxSettingsLine, 'd') + "\n",
       "1:TRESK_CONSOLE=none|", 2, "longer than 4096 bytes"},
      {"a file too large",
       std::string(kMaxSettingsFileBytes - 1, '\n') + "TRESK_CONSOLE=none\n",
       "", 0, "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    ParsedSettings parsed = ParseSettingsFile(c.bytes);
    EXPECT_EQ(Shown(parsed.settings), c.settings) << c.what;
    if (c.badLine < 0) {
      // The message is put together only if the check fails, so an empty problem is not read
      // through here.
      EXPECT_FALSE(parsed.problem) << c.what << ": " << parsed.problem->why;
      continue;
    }
    // An ASSERT, since the checks below read through the problem; it ends the test with the rows
    // after this one not tried.
    ASSERT_TRUE(parsed.problem) << c.what;
    EXPECT_EQ(parsed.problem->line, c.badLine) << c.what;
    EXPECT_NE(parsed.problem->why.find(c.why), std::string::npos)
        << c.what << ": " << parsed.problem->why;
  }
}

TEST(SettingsFileTest, FoundInAnyCaseOrNamedAndBadOnesAreProblems) {
  TempDir dir;
  // None: no settings, no problem.
  SettingsFile none = LoadSettingsFile(PosixFileSystem(), dir.path(), "");
  EXPECT_EQ(none.path, "");
  EXPECT_FALSE(none.problem);

  dir.Write("TRESK40.INI", "TRESK_CONSOLE=none\r\n");
  SettingsFile found = LoadSettingsFile(PosixFileSystem(), dir.path(), "");
  EXPECT_EQ(found.path, dir.File("TRESK40.INI"));
  EXPECT_EQ(Shown(found.settings), "1:TRESK_CONSOLE=none|");

  dir.Write("node2.ini", "TRESK_CONSOLE=none\nTRESK_TERMINAL=xterm\n");
  SettingsFile bad =
      LoadSettingsFile(PosixFileSystem(), dir.path(), "NODE2.ini");
  // Asked for as NODE2.ini, the file is found in other letter case, and the detail gives the name
  // it has on disk.
  ASSERT_TRUE(bad.problem);
  // The number tells the kinds of failure apart: 5 for a bad line, 53 below for a named file that
  // is missing, 75 for a directory in its place.
  EXPECT_EQ(bad.problem->number, 5);
  EXPECT_EQ(bad.problem->detail,
            dir.File("node2.ini") +
                " line 2: TRESK_TERMINAL=\"xterm\": not classic or modern");
  EXPECT_TRUE(bad.settings.empty()) << "a bad file gives nothing";

  // A file the command line names must be there.
  SettingsFile missing =
      LoadSettingsFile(PosixFileSystem(), dir.path(), "node3.ini");
  ASSERT_TRUE(missing.problem);
  EXPECT_EQ(missing.problem->number, 53);
  EXPECT_NE(missing.problem->detail.find(dir.File("node3.ini")),
            std::string::npos);
  // The default name taken by a directory is no file to read.
  TempDir other;
  // Writing a file below tresk40.ini makes that name a directory.
  other.Write("tresk40.ini/x", "");
  SettingsFile directory =
      LoadSettingsFile(PosixFileSystem(), other.path(), "");
  ASSERT_TRUE(directory.problem);
  EXPECT_EQ(directory.problem->number, 75);
}

// Finds the entry for a setting by its exact name. The reference points into options, which must
// outlive it. A missing name fails the test but returns a static empty entry, so the caller's
// checks can go on.
const SettingOrigin& Origin(const DoorOptions& options,
                            const std::string& name) {
  for (const SettingOrigin& s : options.settings) {
    if (s.name == name) return s;
  }
  static const SettingOrigin kMissing;
  ADD_FAILURE() << name << " is not listed";
  return kMissing;
}

TEST(SettingsFileTest, CommandLineThenEnvironmentThenFile) {
  // Must stand before the setenv below and before DoorOptionsFor, which puts the file's settings
  // into the environment; it clears what was there and undoes both at the end.
  SavedEnvironment saved;
  SettingsFile file;
  file.path = "/node/tresk40.ini";
  file.settings = {{"dropfile", "/bbs/node1", 1},
                   {"line", "fd:5", 2},
                   {"TRESK_TERMINAL", "modern", 3},
                   {"TRESK_CHARSET", "utf8", 4},
                   {"TRESK_COM7", "telnet", 5}};
  // The file says utf8 for the same setting, so this shows which of the two wins.
  setenv("TRESK_CHARSET", "cp437", 1);
  DoorArguments args = ParseDoorArguments({"--line", "stdio"});
  // Merges the three sources and also sets the environment variables that only the file gives, so
  // it has to run before the getenv checks.
  DoorOptions options = DoorOptionsFor(args, file);

  EXPECT_EQ(options.line, "stdio");           // the command line's
  EXPECT_EQ(options.dropFile, "/bbs/node1");  // only the file's
  EXPECT_TRUE(options.terminal.modern);       // only the file's
  EXPECT_FALSE(options.terminal.utf8);        // the environment's
  EXPECT_STREQ(std::getenv("TRESK_CHARSET"), "cp437");
  // The file's setting is there for every reader of the environment.
  EXPECT_STREQ(std::getenv("TRESK_TERMINAL"), "modern");
  EXPECT_STREQ(std::getenv("TRESK_COM7"), "telnet");
  // A port that nobody set stays absent from the environment, not set to an empty value.
  EXPECT_EQ(std::getenv("TRESK_COM1"), nullptr);

  EXPECT_EQ(Origin(options, "line").source, SettingSource::kCommandLine);
  EXPECT_EQ(Origin(options, "dropfile").source, SettingSource::kSettingsFile);
  // The line number kept with the setting in the file is carried along to its origin.
  EXPECT_EQ(Origin(options, "dropfile").fileLine, 1);
  EXPECT_EQ(Origin(options, "TRESK_CHARSET").source,
            SettingSource::kEnvironment);
  EXPECT_EQ(Origin(options, "TRESK_CHARSET").value, "cp437");
  EXPECT_EQ(Origin(options, "TRESK_TERMINAL").source,
            SettingSource::kSettingsFile);
  EXPECT_EQ(Origin(options, "TRESK_COM7").fileLine, 5);
  // A setting given nowhere is still listed, with an empty value and the default as its source.
  EXPECT_EQ(Origin(options, "TRESK_COM1").source, SettingSource::kDefault);
  EXPECT_EQ(Origin(options, "TRESK_COM1").value, "");
  EXPECT_EQ(options.settingsFile, "/node/tresk40.ini");
  EXPECT_FALSE(options.settingsProblem);
}

TEST(SettingsFileTest, AFileWithAProblemGivesNothing) {
  SavedEnvironment saved;
  SettingsFile file;
  file.path = "/node/tresk40.ini";
  // LoadSettingsFile returns no settings along with a problem; giving both here shows that
  // DoorOptionsFor holds them back by itself.
  file.settings = {{"TRESK_TERMINAL", "modern", 1}};
  file.problem = DosError{5, "/node/tresk40.ini line 2: x"};
  DoorOptions options = DoorOptionsFor(ParseDoorArguments({}), file);
  EXPECT_FALSE(options.terminal.modern);
  // The refused setting must not reach the environment either, where other readers would find it.
  EXPECT_EQ(std::getenv("TRESK_TERMINAL"), nullptr);
  ASSERT_TRUE(options.settingsProblem);
  EXPECT_EQ(options.settingsProblem->detail, "/node/tresk40.ini line 2: x");
}

TEST(SettingsFileTest, ABadLineEndsTheCallThroughTheFailureExit) {
  SavedEnvironment saved;
  // A local call is ended by the bad file just as one on a line is.
  for (const char* args : {"", "LOCAL"}) {
    TestCall call;
    call.config.logDir = "logs/";
    // Writing a file there creates the log directory, so that door.err has a place to go.
    call.dir.Write("logs/.keep", "");
    call.WriteBoard();
    call.dir.Write("Tresk40.ini",
                   "TRESK_CONSOLE=none\r\nTRESK_COM1=telent:6\r\n"
                   "TRESK_TERMNAL=modern\r\n");
    // An empty string stands for no arguments at all, not for one empty argument.
    DoorArguments parsed = ParseDoorArguments(
        args[0] ? std::vector<std::string>{args} : std::vector<std::string>{});
    DoorOptions options = DoorOptionsFor(
        parsed, LoadSettingsFile(call.fake.platform.files, call.dir.path(),
                                 parsed.settingsFile));
    std::string reason;
    // The reason is kept in a variable of this pass, captured by reference, so RunDoor has to be
    // called within the same pass.
    options.reportReason = [&](const std::string& r) { reason = r; };
    // The test runner's own streams say nothing about the call's.
    options.reasonMayReachCaller = nullptr;
    // The result is 0 even though the call fails; the failure shows in door.err and in the
    // reported reason.
    EXPECT_EQ(RunDoor(call.fake.platform, parsed.tail, GameStart, {}, options),
              0);
    EXPECT_NE(call.dir.Read("logs/door.err").find(" * ERROR 5 "),
              std::string::npos)
        << args;
    EXPECT_EQ(reason, "tresk40: " + call.dir.File("Tresk40.ini") +
                          " line 3: no setting is named \"TRESK_TERMNAL\" "
                          "(error 5)")
        << args;
    // The call ends before any line is opened, so the caller is sent nothing.
    EXPECT_EQ(call.fake.lines.opens, 0) << args;
    EXPECT_EQ(call.Sent(), "") << args;
    EXPECT_FALSE(call.dir.Exists("door.log")) << args;
    EXPECT_EQ(std::getenv("TRESK_COM1"), nullptr) << args;
  }
}

}  // namespace
}  // namespace tresk::testing
