#ifndef TRESK_FORMATS_SETTINGS_FILE_H_
#define TRESK_FORMATS_SETTINGS_FILE_H_

// The settings file: the door's settings and a call's options, one
// NAME=value a line, for hosts whose door entry cannot set an environment
// or take a long command line. The environment and the command line
// override it (the door merges them); the utility reads it for where the
// door's sockets are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"

namespace tresk {

// Found in the node directory without regard to case, unless --settings
// names another file.
inline constexpr char kSettingsFileName[] = "tresk40.ini";
// A larger file, or a longer line, is a fault of the file.
inline constexpr size_t kMaxSettingsFileBytes = 65536;
inline constexpr size_t kMaxSettingsLine = 4096;

// One setting as the file gives it: the name as the door spells it
// ("TRESK_COM1", "line"), the value, and the line it stands on.
struct SettingLine {
  std::string name;
  std::string value;
  int line = 0;
};

// Why the file cannot be used: its first bad line (0 for the file as a
// whole) and what is wrong with it.
struct SettingsProblem {
  int line = 0;
  std::string why;
};

struct ParsedSettings {
  std::vector<SettingLine> settings;  // the lines before any problem
  std::optional<SettingsProblem> problem;
};

// Reads the bytes of a settings file as DOS text (LF or CR LF line ends, a
// Ctrl-Z ends it). Blank lines and lines whose first character past blanks
// is '#' are skipped. Every other line is NAME=value, blanks and tabs
// around both taken off, the name one of KnownSettingName's in any case
// and given once, the value one that setting takes. The first line that is
// not so is the problem.
ParsedSettings ParseSettingsFile(std::string_view bytes);

// The name as the door spells it ("tresk_com7" is "TRESK_COM7",
// "DropFile" is "dropfile"), or "" when the door has no such setting:
// the call's options "dropfile" and "line", and the environment's
// TRESK_* settings.
std::string KnownSettingName(std::string_view name);

// True for the names that stand for a call's option ("dropfile", "line"),
// false for those of the environment.
bool IsCallOption(std::string_view name);

// The settings a report lists whether set or not, in order: the options,
// then the environment's (TRESK_COM1 and TRESK_COM2 of the TRESK_COMn).
std::vector<std::string> ListedSettingNames();

// A settings file read for a call.
struct SettingsFile {
  std::string path;  // the file read, "" when there is none
  std::vector<SettingLine> settings;
  // The file could not be used (unreadable, too large, a bad line): the
  // call ends with this, through its failure exit, and uses none of it.
  std::optional<DosError> problem;
};

// Reads `named` (--settings; "" for tresk40.ini, which may be missing),
// found from `nodeDir` without regard to case.
SettingsFile LoadSettingsFile(FileSystem& files, const std::string& nodeDir,
                              const std::string& named);

}  // namespace tresk

#endif  // TRESK_FORMATS_SETTINGS_FILE_H_
