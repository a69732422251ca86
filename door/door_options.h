#ifndef TRESK_DOOR_DOOR_OPTIONS_H_
#define TRESK_DOOR_DOOR_OPTIONS_H_

// The door's command line, the settings of its environment and of its
// settings file, merged into what one call takes beyond the files of the
// node.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/drop_file.h"
#include "formats/settings_file.h"
#include "platform/caller_terminal.h"
#include "platform/descriptors.h"
#include "platform/dos_error.h"
#include "platform/line_name.h"

namespace tresk {

struct DoorArguments {
  enum Action { kCall, kCheck, kHelp, kVersion, kBadUsage };
  Action action = kCall;
  std::string problem;            // kBadUsage: what is wrong, for the sysop
  std::string dropFile;           // --dropfile PATH, "" when not given
  std::string line;               // --line VALUE, "" when not given
  std::string settingsFile;       // --settings PATH, "" when not given
  std::vector<std::string> tail;  // the arguments after the options
};

// Reads `args` (those after the program name): options first, each
// "--name VALUE" or "--name=VALUE" ("--check" takes none), then the tail
// ("LOCAL"). "--" ends the options. "--help" and "--version" stand alone.
// An unknown option, one without its value, a --line that names no line
// (LineNameProblem) and a word beginning with "--" in a tail that "--" did
// not begin are bad usage.
DoorArguments ParseDoorArguments(const std::vector<std::string>& args);

// Where a setting's value came from, the first that has one winning.
enum class SettingSource {
  kCommandLine,
  kEnvironment,
  kSettingsFile,
  kDefault
};

struct SettingOrigin {
  std::string name;   // as the settings file spells it: "line", "TRESK_COM1"
  std::string value;  // "" when unset
  SettingSource source = SettingSource::kDefault;
  int fileLine = 0;  // kSettingsFile: the line it stands on
};

struct DoorOptions {
  // A drop file, or the directory holding it, that replaces DOOR.CFG's
  // line 1 for this call.
  std::optional<std::string> dropFile;
  // The caller's line that --line names, "" when it names none.
  std::string line;
  // Whether descriptor N is a socket the host handed the door (a
  // DOOR32.SYS handle); unset, any socket open in the door counts. The
  // program takes its note before it opens descriptors of its own.
  SocketCheck isHostSocket;
  // How drop files are read (TRESK_DROPFILE).
  DropFileMode dropFileMode = DropFileMode::kStrict;
  std::string dropFileSetting;  // TRESK_DROPFILE as set, for reports
  // How the caller's terminal takes the door's bytes (TRESK_TERMINAL,
  // TRESK_CHARSET).
  CallerTerminal terminal;
  // Given the one plain line of a failure's reason; unset, it goes nowhere.
  std::function<void(const std::string& reason)> reportReason;
  // True when what reportReason writes may reach the caller, given what
  // the line's descriptors lead to and whether the line was opened at all:
  // the reason and the notices are then held back. Unset, never.
  std::function<bool(const std::vector<FileIdentity>& lineFiles,
                     bool lineKnown)>
      reasonMayReachCaller;
  // Lines the program had to say before the call knew its line (a console
  // that would not open, say): they go out with the reason, and likewise
  // never onto the caller's line.
  const std::vector<std::string>* notices = nullptr;
  // The settings file read ("" when there is none), each setting the door
  // reads with where its value came from, and why the file could not be
  // used: the call then ends with that through its failure exit.
  std::string settingsFile;
  std::vector<SettingOrigin> settings;
  std::optional<DosError> settingsProblem;
};

// TRESK_TERMINAL ("classic" or "modern"), TRESK_CHARSET ("cp437" or
// "utf8") and TRESK_INPUT ("utf8" decodes what the caller types whatever
// TRESK_CHARSET says), each null when unset. Any other value is the
// default.
CallerTerminal CallerTerminalFromSettings(const char* terminal,
                                          const char* charset,
                                          const char* input = nullptr);

// TRESK_DROPFILE ("relaxed" in any case, else the exact rules),
// TRESK_TERMINAL, TRESK_CHARSET and TRESK_INPUT, with reasons written to
// standard error unless it may be the caller's (StandardErrorIsCallers).
DoorOptions DoorOptionsFromEnvironment();

// The call's options: each from the command line, else the environment,
// else `file`. The file's settings that neither sets are put into this
// process's environment (never over a value already there), so that
// every reader of a TRESK_* setting finds them; a file with a problem
// gives nothing and is the options' settingsProblem.
DoorOptions DoorOptionsFor(const DoorArguments& args, const SettingsFile& file);

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_OPTIONS_H_
