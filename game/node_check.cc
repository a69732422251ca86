/*
 * Tells whether a call could start on this node, by reading its settings and files and writing
 * what it finds as text. CheckNode passes one Report and one Door through the steps: settings,
 * terminal, DOOR.CFG, drop file with line and console, game files, file systems, and last the
 * game's own loaders. DOOR.CFG has to come before the drop file, because it names the directory to
 * search. Findings are written at once, while notes, warnings and problems wait in the Report
 * until Finish, so each way out of CheckNode goes through it. Only a problem changes the result.
 */
#include "game/node_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "door/drop_file.h"
#include "door/line_and_console.h"
#include "formats/box_journal.h"
#include "formats/box_record.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "game/tresk_state_files.h"
#include "platform/descriptors.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/file_exists.h"
#include "platform/file_system.h"

namespace tresk {

namespace {

// Gathers the check's output. Found writes straight to the caller's string, which is held by
// reference and must outlive the Report; the other kinds are stored so that they appear together
// below the findings. Values and messages pass through TerminalSafe because they can carry text
// from a drop file or the environment, such as the caller's name.
class Report {
 public:
  explicit Report(std::string& out) : out_(out) {}
  void Found(const std::string& what, const std::string& value) {
    out_ += what + ": " + TerminalSafe(value) + "\n";
  }
  // What a call would find that the check cannot see from where it runs.
  void Note(const std::string& text) { notes_.push_back(text); }
  void Warning(const std::string& text) { warnings_.push_back(text); }
  void Problem(const std::string& text) { problems_.push_back(text); }
  // With a detail of "TRESK.SYS" and number 53 this gives "TRESK.SYS (error 53)"; with no detail,
  // just "(error 53)".
  void Problem(const DosError& error) {
    Problem((error.detail.empty() ? "" : error.detail + " ") + "(error " +
            std::to_string(error.number) + ")");
  }
  // Writes the stored lines and gives the exit value. Notes and warnings leave the result at 0,
  // and "ready" is written only when no problem was stored. Call it once, as the last step: the
  // lists are not emptied, so a second call would repeat them.
  int Finish() {
    for (const std::string& n : notes_) {
      out_ += "note: " + TerminalSafe(n) + "\n";
    }
    for (const std::string& w : warnings_) {
      out_ += "warning: " + TerminalSafe(w) + "\n";
    }
    for (const std::string& p : problems_) {
      out_ += "problem: " + TerminalSafe(p) + "\n";
    }
    if (!problems_.empty()) return 1;
    out_ += "ready\n";
    return 0;
  }

 private:
  std::string& out_;
  std::vector<std::string> notes_;
  std::vector<std::string> warnings_;
  std::vector<std::string> problems_;
};

// Judges by the first LF alone: "A\r\nB\n" counts as "CR LF". The test for lf > 0 keeps an LF at
// the very start from reading the byte before the string. Text with bare CRs has no LF and so has
// "no line ends".
std::string LineEnds(const std::string& bytes) {
  size_t lf = bytes.find('\n');
  if (lf == std::string::npos) return "no line ends";
  return lf > 0 && bytes[lf - 1] == '\r' ? "CR LF" : "LF";
}

// Whether a call's line could open, seen with stat, access and fcntl only:
// opening a serial port would raise DTR. `portDefault`: the line is the
// default device of a port no setting names, which a call started on a
// host's terminal does not use.
void CheckLine(Report& report, const std::string& lineName, bool portDefault) {
  // The special forms are tested first, and each one returns; a name that matches none of them is
  // treated as a device path at the end.
  if (lineName.rfind("tcp:", 0) == 0) {
    // Connecting would be a call to the host: the check makes none.
    report.Found("line", lineName + ": a connection the call makes, not tried");
    return;
  }
  if (lineName == "stdio") {
    report.Found("line", "stdio: standard input " + DescribeDescriptor(0) +
                             ", standard output " + DescribeDescriptor(1));
    // One closed side is enough for a problem, since a call both reads and writes.
    if (!IdentityOf(0) || !IdentityOf(1)) {
      report.Problem("line stdio: standard input or output is not open");
    }
    return;
  }
  for (std::string kind : {"fd:", "telnet:"}) {
    if (lineName.compare(0, kind.size(), kind) != 0) continue;
    std::string number = lineName.substr(kind.size());
    // Nine digits at most keep std::stoi within a 32-bit int: 999999999 fits, while ten digits
    // might throw. Anything else becomes -1, which fails the test for a host's descriptor below
    // and ends as a problem.
    bool digits = !number.empty() && number.size() <= 9 &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    int fd = digits ? std::stoi(number) : -1;
    // This text is more than display: the branch below searches it for "reading and writing", so
    // the wording of DescribeDescriptor must keep that phrase.
    std::string what = digits ? DescribeDescriptor(fd) : "no descriptor number";
    report.Found("line", lineName + ": " + what);
    // Only a closed descriptor above 2 is excused. With "fd:7" not open here the result is a note,
    // but "fd:1" not open is a problem, because the standard descriptors are not opened for each
    // call.
    if (fd > STDERR_FILENO && !IdentityOf(fd)) {
      // A host opens the caller's socket for each call, not for a check.
      report.Note("descriptor " + number +
                  " is opened by the host for each call (not open here)");
    } else if (what.find("reading and writing") == std::string::npos) {
      report.Problem("line " + lineName + ": " + what +
                     " (a call's line is open for reading and writing)");
    }
    return;
  }
  std::string state = DescribeDevice(lineName);
  report.Found("line", lineName + ": " + state);
  // An exact comparison with the words of DescribeDevice; a change of wording there would make
  // each device count as unusable.
  bool usable = state == "present, readable and writable";
  // An unusable default device is only noted, because a call on a host's terminal never opens it.
  // A device that was named on purpose has no such excuse and becomes a problem.
  if (portDefault) {
    report.Note(
        "under a host's terminal (one a host makes for the door, "
        "with or without its shell between) this port is standard "
        "input and output; elsewhere it is " +
        lineName + (usable ? "" : ", " + state + " here"));
  } else if (!usable) {
    report.Problem("line " + lineName + ": " + state);
  }
}

// True when COM`port` has no line setting, so that the call takes its
// default line.
bool PortHasNoSetting(const std::string& port, bool relaxed) {
  // For port "2" this looks for TRESK_COM2, and in relaxed mode also for TRESK_COM, which stands
  // for any port. A variable that is set but empty still counts as a setting, since getenv then
  // returns a pointer.
  return std::getenv(("TRESK_COM" + port).c_str()) == nullptr &&
         !(relaxed && std::getenv("TRESK_COM") != nullptr);
}

// Reports one file's presence and access. `required` makes a missing file a problem, and `written`
// does the same for one that cannot be written. A file that is there but cannot be read is a
// problem whatever the flags say.
void CheckGameFile(Report& report, Door& door, const std::string& name,
                   bool required, bool written) {
  std::string path = door.node.Path(name);
  if (!FileExists(door.node.files, door.node.workDir, name)) {
    report.Found(name, "missing");
    if (required) report.Problem(path + ": missing (error 53)");
    return;
  }
  std::string state = "present";
  try {
    // The text read is thrown away; what matters is whether the read throws. After a failure the
    // function still goes on to the write test, so one run can name both problems.
    ReadTextFile(door.node.files, path, 1);
    state += ", readable";
  } catch (const DosError& error) {
    state += ", not readable";
    report.Problem(error);
  }
  if (door.node.files.CheckWritable(path) == 0) {
    state += ", writable";
  } else {
    state += ", not writable";
    if (written) report.Problem(path + ": not writable (error 70)");
  }
  report.Found(name, state);
}

// Adds the record count and journal state to what CheckGameFile says of BOX.DAT. It raises no
// problem itself: a missing file, or one whose details cannot be had, simply gets no line.
void CheckBoxFile(Report& report, Door& door) {
  if (!FileExists(door.node.files, door.node.workDir, "BOX.DAT")) return;
  std::string path = door.node.Path("BOX.DAT");
  FileInfo info;
  std::string real;
  if (door.node.files.Stat(path, info) != 0 ||
      door.node.files.RealPath(path, real) != 0) {
    return;
  }
  FileInfo journal;
  // The journal's name is built from the resolved path, so when BOX.DAT is a link the journal
  // looked for is that of the file it points to. A successful Stat is all that marks it as
  // pending.
  bool pending = door.node.files.Stat(JournalPath(real), journal) == 0;
  report.Found("BOX.DAT records",
               std::to_string(info.size / BoxRecord::kSize) +
                   (info.size % BoxRecord::kSize != 0 ? " and a part" : "") +
                   (pending ? "; a journal is pending (the next box "
                              "operation finishes it)"
                            : "; no journal pending"));
}

// The file system of the game directory and of each directory a game file
// linked from it lies in, with a warning for one that other machines may
// share.
void CheckFileSystems(Report& report, Door& door) {
  FileSystem& files = door.node.files;
  // The game directory is always on the list, with "." standing in when no working directory was
  // given.
  std::vector<std::string> dirs = {
      RealFilePath(files, door.node.workDir.empty() ? "." : door.node.workDir)};
  for (const char* name :
       {"TRESK.SYS", "LASTPLAY.DAT", "BOX.DAT", "LOCKOUT.LST", "TRESK.DAT"}) {
    if (!FileExists(files, door.node.workDir, name)) continue;
    std::string dir = DirectoryOf(RealFilePath(files, door.node.Path(name)));
    // Files that are not links resolve to the game directory again, so this test keeps each
    // directory to one line and one warning.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) {
      dirs.push_back(dir);
    }
  }
  for (const std::string& dir : dirs) {
    FileSystemKind kind;
    // A directory whose file system cannot be described is passed over without a message.
    if (DescribeFileSystem(dir, kind) != 0) continue;
    report.Found("file system", dir + ": " + kind.name);
    // A warning and not a problem: sharing can work if the machines honour each other's locks, so
    // the check may still end in "ready".
    if (kind.shared) {
      report.Warning(dir + " is on " + kind.name +
                     ", a network or FUSE file system: every machine that "
                     "shares it must see the others' locks and, once it holds "
                     "a lock, the last holder's writes (see \"Nodes on "
                     "several machines\" in the README)");
    }
  }
}

// A setting of the caller's terminal: the value the call uses, and a
// warning when the one set is none of those the door knows.
void ReportTerminalSetting(Report& report, const char* setting,
                           const char* what, const std::string& used,
                           std::initializer_list<const char*> known) {
  const char* value = std::getenv(setting);
  // `used` comes from the options the call runs with, while the variable is read here only to show
  // what was asked for. With TRESK_CHARSET=latin1 and cp437 in use, the line reads "character set:
  // cp437 (TRESK_CHARSET=latin1)" and a warning follows.
  report.Found(what, used + (value != nullptr ? std::string(" (") + setting +
                                                    "=" + value + ")"
                                              : ""));
  if (value == nullptr) return;
  for (const char* name : known) {
    if (std::string_view(value) == name) return;
  }
  report.Warning(std::string(setting) + "=" + value + " is not one the door " +
                 "knows: " + used + " is used");
}

std::string SourceText(const SettingOrigin& setting) {
  // Without a default label a compiler can point out a source that was added and not handled; the
  // known default case leaves the switch for the return below.
  switch (setting.source) {
    case SettingSource::kCommandLine:
      return "command line";
    case SettingSource::kEnvironment:
      return "environment";
    case SettingSource::kSettingsFile:
      return "settings file line " + std::to_string(setting.fileLine);
    case SettingSource::kDefault:
      break;
  }
  return "default";
}

// The settings file, and where each setting's value comes from.
void ReportSettings(Report& report, const DoorOptions& options) {
  report.Found("settings file",
               !options.settingsFile.empty()
                   ? options.settingsFile
                   : std::string("none (no ") + kSettingsFileName + ")");
  // Kept as a problem, so a faulty settings file makes the check fail even when each later step
  // succeeds.
  if (options.settingsProblem) report.Problem(*options.settingsProblem);
  for (const SettingOrigin& setting : options.settings) {
    bool unset = setting.source == SettingSource::kDefault;
    report.Found("setting " + setting.name,
                 (unset ? std::string("unset") : setting.value) + " (" +
                     SourceText(setting) + ")");
  }
}

// How many lines the drop file has, as far as a call reads it.
std::string LineCount(int lines) {
  constexpr int kRead = 52;  // a call reads no drop file further
  // The count stops where reading stops, so 52 may stand for a longer file: 51 gives "51 lines",
  // 52 gives "52 lines or more".
  return lines >= kRead ? std::to_string(kRead) + " lines or more"
                        : std::to_string(lines) + " lines";
}

std::string ConsoleText(const ConsoleChoice& console) {
  switch (console.kind) {
    case ConsoleChoice::Kind::kNamed:
      return console.device + " (" + console.why + ")";
    case ConsoleChoice::Kind::kOwnTerminal:
      return "this terminal (" + console.why + ")";
    case ConsoleChoice::Kind::kNone:
      break;
  }
  return "none (" + console.why + ")";
}

// True when --dropfile (or the settings file's dropfile) names a drop file
// in a directory that is there, or a directory that is there: where a host
// that writes the file for each call and deletes it after has none between
// calls.
bool PerCallDropFile(Door& door, const DoorOptions& options) {
  if (!options.dropFile || options.dropFile->empty()) return false;
  std::string given = *options.dropFile;
  FileInfo info;
  // When the path exists, only a directory counts. A plain file there means the drop file is not
  // absent between calls, so the answer is false.
  if (door.node.files.Stat(door.node.Path(given), info) == 0) {
    return info.directory;
  }
  size_t slash = given.find_last_of('/');
  // The parent of "door.sys" is ".", that of "/door.sys" is "/", and that of "drop/door.sys" is
  // "drop". The root needs its own case, since cutting at position 0 would leave an empty name.
  std::string parent = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : given.substr(0, slash);
  return door.node.files.Stat(door.node.Path(parent), info) == 0 &&
         info.directory;
}

// Finds and reads the drop file, then follows it to the caller's line and console with the same
// functions a call would use. A file that is missing or unreadable ends this step early, because
// the port and console depend on its values; CheckNode still goes on to the game files.
void CheckDropFile(Report& report, Door& door, const DoorOptions& options) {
  DropFileChoice choice = FindDropFile(door.node.files, door.node.workDir,
                                       door.node.config.dropFileDir,
                                       options.dropFile, options.dropFileMode);
  if (!choice.found) {
    report.Found("drop file", choice.path + ": missing");
    if (PerCallDropFile(door, options)) {
      report.Note(
          "the drop file is missing where --dropfile names it: a "
          "host that writes it for each call and deletes it after "
          "(ENiGMA\xC2\xBD) has none between calls; to check it, run "
          "this check while a caller is in the door");
      // Returning before the problem below is what lets the check end in "ready" under a host that
      // writes the file for each call.
      return;
    }
    report.Problem(NoDropFileText(choice, options.dropFileMode) +
                   "; a call shows \"DOOR.SYS File Not Found!\"");
    return;
  }
  DropFileValues values;
  try {
    // These bytes serve only to name the kind of line ends; ReadDropFile gets the values by its
    // own reading. Both calls sit in the try, so a DosError from either is reported the same way.
    std::string bytes = ReadDropFileBytes(door.node.files, choice.path);
    SocketCheck isSocket =
        options.isHostSocket ? options.isHostSocket : SocketCheck(IsOpenSocket);
    // A handle that is not open here is taken as the socket a host opens
    // for each call.
    values = ReadDropFile(
        door.node.files, choice, options.dropFileMode, [&isSocket](int fd) {
          // The limit matches the one in CheckLine: a closed descriptor 0, 1 or 2 is not taken for
          // a host's socket.
          return isSocket(fd) || (fd > STDERR_FILENO && !IdentityOf(fd));
        });
    report.Found("drop file",
                 choice.path + " (" +
                     (choice.kind == DropFileKind::kDoor32Sys ? "DOOR32.SYS"
                                                              : "DOOR.SYS") +
                     ", " + LineCount(values.lines) + ", " + LineEnds(bytes) +
                     ")");
  } catch (const DosError& error) {
    report.Found("drop file", choice.path);
    report.Problem(error);
    return;
  }
  report.Found("caller", values.callerName);
  report.Found("location", values.callerLocation);
  report.Found("minutes", values.minutesLeftText);
  // Any value but "G" or "M" is shown as plain text, marked as not named, so that it can be told
  // from a caller who chose it.
  report.Found("graphics", values.graphicsMode == "G"   ? "ANSI colour"
                           : values.graphicsMode == "M" ? "plain text"
                                                        : "plain text (not "
                                                          "named)");
  bool local = values.localMode;
  bool relaxed = options.dropFileMode == DropFileMode::kRelaxed;
  CallerSession caller;
  ApplyDropFile(values, caller);
  // A local call has no line, so its name stays empty and the console is chosen without one.
  std::string line = local ? "" : CallLineName(options.line, caller, relaxed);
  ConsoleChoice console = ChooseConsole(line, !local);
  report.Found("console", ConsoleText(console));
  if (!local && console.kind == ConsoleChoice::Kind::kOwnTerminal) {
    report.Note(
        "under a host's terminal (one a host makes for the door) "
        "the call has no console: that terminal is the caller's");
  }
  // The first source that applies decides the line: a local call, then --line, then a line named
  // in the drop file, then the COM number. Only the COM number can lead to a default device, so
  // the two named forms pass false to CheckLine and an unusable device there is a problem.
  if (local) {
    report.Found("port", "COM0: a local call, no line");
    if (ChooseConsole("", false).kind == ConsoleChoice::Kind::kNone) {
      // Only a warning, because such a call does start; it just has nobody who could type.
      report.Warning(
          "COM0 is a local call and there is no console to play "
          "it on: the call waits for the keyboard time-out");
    }
  } else if (!options.line.empty()) {
    report.Found("port", "named by --line: " + options.line);
    CheckLine(report, line, false);
  } else if (!values.lineName.empty()) {
    report.Found("port", "named by the drop file: " + values.lineName);
    CheckLine(report, line, false);
  } else if (values.comPort.empty()) {
    report.Found("port", "none understood");
    report.Problem(values.portProblem + " (error 68)");
  } else {
    report.Found("port", "COM" + values.comPort + ": " +
                             (line.empty() ? "no line" : line));
    if (line.empty()) {
      report.Problem("COM" + values.comPort + ": no such port (error 68)");
    } else {
      CheckLine(report, line, PortHasNoSetting(values.comPort, relaxed));
    }
  }
}

}  // namespace

int CheckNode(Platform& platform, const DoorOptions& options,
              std::string& out) {
  Report report(out);
  Door door(platform);
  ReportSettings(report, options);
  std::string mode =
      options.dropFileMode == DropFileMode::kRelaxed ? "relaxed" : "strict";
  report.Found(
      "drop-file mode",
      mode + (options.dropFileSetting.empty()
                  ? ""
                  : " (TRESK_DROPFILE=" + options.dropFileSetting + ")"));
  // Warns about a value that was set but had no effect: "relax" in strict mode is reported, while
  // " Strict " is accepted after trimming and upper-casing. In relaxed mode the value was
  // understood, so there is nothing to say.
  if (!options.dropFileSetting.empty() && mode == "strict" &&
      UpperCase(Trim(options.dropFileSetting)) != "STRICT") {
    report.Warning("TRESK_DROPFILE=" + options.dropFileSetting +
                   " is not \"relaxed\": drop files are read exactly");
  }
  ReportTerminalSetting(report, "TRESK_TERMINAL", "terminal",
                        options.terminal.modern ? "modern" : "classic",
                        {"classic", "modern"});
  ReportTerminalSetting(report, "TRESK_CHARSET", "character set",
                        options.terminal.utf8 ? "utf8" : "cp437",
                        {"cp437", "utf8"});
  ReportTerminalSetting(report, "TRESK_INPUT", "input character set",
                        options.terminal.DecodesInput() ? "utf8" : "cp437",
                        {"cp437", "utf8"});
  try {
    ReadDoorConfig(door.node.files, door.node.Path("DOOR.CFG"),
                   door.node.config);
    report.Found("DOOR.CFG", door.node.Path("DOOR.CFG"));
    // Zero or less would end a call before the caller could answer, yet the file itself is
    // readable, so the check goes on.
    if (NumericValue(door.node.config.inputTimeoutMinutes) <= 0) {
      report.Warning("DOOR.CFG line 11: a keyboard time-out of \"" +
                     door.node.config.inputTimeoutMinutes +
                     "\" minutes ends every call at its first prompt");
    }
  } catch (const DosError& error) {
    report.Found("DOOR.CFG", door.node.Path("DOOR.CFG") + ": not usable");
    report.Problem(error);
    // The drop file's directory comes from this file, so the later steps would work from missing
    // values. The problem just stored makes Finish return 1.
    return report.Finish();
  }
  CheckDropFile(report, door, options);
  // The two flags are `required` and `written`. TRESK.SYS and LASTPLAY.DAT need both; LOCKOUT.LST
  // and TRESK.DAT must be there but may be read-only. The bulletin needs neither, and BOX.DAT may
  // be missing but must be writable once it exists.
  CheckGameFile(report, door, "LOCKOUT.LST", true, false);
  CheckGameFile(report, door, "TRESK.SYS", true, true);
  CheckGameFile(report, door, "TRESK.DAT", true, false);
  CheckGameFile(report, door, "LASTPLAY.DAT", true, true);
  CheckGameFile(report, door, "tresk.bul", false, false);
  CheckGameFile(report, door, "BOX.DAT", false, true);
  CheckBoxFile(report, door);
  CheckFileSystems(report, door);
  // The game's own readers, as the game start runs them, when the files
  // they read are there (a missing one is told above).
  bool readable = true;
  for (const char* name : {"TRESK.SYS", "TRESK.DAT", "LASTPLAY.DAT"}) {
    // One missing file is enough to skip the loaders, which would otherwise report the same
    // absence a second time.
    readable = readable && FileExists(door.node.files, door.node.workDir, name);
  }
  if (readable) try {
      // Both loaders run for their errors alone: the state is dropped at the end of the block, so
      // the generator can keep its default seed. This finds contents that can be read as text but
      // that the game cannot use.
      LoadTreskStatus(door);
      std::mt19937 random;
      TreskState state;
      LoadTreskState(door, random, state);
    } catch (const DosError& error) {
      report.Problem(error);
    }
  return report.Finish();
}

}  // namespace tresk
