/*
 * Reads NAME=value settings from a file and checks them against one table of rules, which also
 * answers the questions about names. LoadSettingsFile finds the path, reads a bounded number of
 * bytes and hands them to ParseSettingsFile, which brings each name to the table's spelling and
 * runs that row's check on the value. Parsing stops at the first bad line. A problem found in
 * reading or parsing is returned as a value rather than thrown, and then no setting is handed on.
 */
#include "formats/settings_file.h"

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <utility>

#include "formats/dos_text.h"
#include "formats/text.h"
#include "platform/dos_files.h"
#include "platform/line_name.h"

namespace tresk {

namespace {

// Why `value` is none the setting takes, or "".
using ValueCheck = std::string (*)(const std::string& value);

// Names stand here exactly as the door spells them, since RuleOf and IsCallOption compare them
// byte for byte.
struct SettingRule {
  std::string_view name;  // "TRESK_COMn": TRESK_COM1 to TRESK_COM99
  bool option;            // a call's option, not the environment's
  ValueCheck check;       // null: any value
};

// The match is exact, letter case included. The reason lists the choices: "dos" against classic
// and modern gives "not classic or modern".
std::string OneOf(const std::string& value,
                  std::initializer_list<std::string_view> choices) {
  std::string named;
  for (std::string_view choice : choices) {
    if (value == choice) return "";
    named += (named.empty() ? "" : " or ") + std::string(choice);
  }
  return "not " + named;
}

std::string CallLine(const std::string& value) {
  return LineNameProblem(value);
}
// A port's line may also be "fd" or "telnet" alone: descriptor n of COMn.
std::string PortLine(const std::string& value) {
  return value == "fd" || value == "telnet" ? "" : LineNameProblem(value);
}
std::string TerminalKind(const std::string& value) {
  return OneOf(value, {"classic", "modern"});
}
std::string CharacterSet(const std::string& value) {
  return OneOf(value, {"cp437", "utf8"});
}
std::string WholeSeconds(const std::string& value) {
  return ConnectTimeoutSeconds(value) >= 1 ? "" : "no whole number of seconds";
}
// As the environment's reader takes it: blanks around and letter case
// make no difference.
std::string DropFileRules(const std::string& value) {
  // The value is upper-cased, so the choices are too. OneOf serves only as the test here; its own
  // reason would name the choices in capitals.
  return OneOf(UpperCase(Trim(value)), {"RELAXED", "STRICT"}).empty()
             ? ""
             : "not relaxed or strict";
}

// Every setting the door reads. A new one is a row here.
constexpr SettingRule kRules[] = {
    {"dropfile", true, nullptr},
    {"line", true, CallLine},
    {"TRESK_COMn", false, PortLine},
    {"TRESK_COM", false, PortLine},
    {"TRESK_CONSOLE", false, nullptr},
    {"TRESK_DROPFILE", false, DropFileRules},
    {"TRESK_TERMINAL", false, TerminalKind},
    {"TRESK_CHARSET", false, CharacterSet},
    {"TRESK_INPUT", false, CharacterSet},
    {"TRESK_RUNTIME_DIR", false, nullptr},
    {"TRESK_CONNECT_TIMEOUT", false, WholeSeconds},
};
// Stands for the numbered ports as a whole and must equal the name in their row of kRules.
constexpr std::string_view kPortPattern = "TRESK_COMn";
constexpr std::string_view kPortPrefix = "TRESK_COM";

// "TRESK_COM1" to "TRESK_COM99" (upper case).
bool IsPortSetting(std::string_view name) {
  if (name.substr(0, kPortPrefix.size()) != kPortPrefix) return false;
  std::string_view number = name.substr(kPortPrefix.size());
  // Refusing a leading zero leaves each port one spelling, so the check for repeated names cannot
  // miss "TRESK_COM07" beside "TRESK_COM7". "TRESK_COM" alone fails here and has a row of its own.
  return !number.empty() && number.size() <= 2 && number[0] != '0' &&
         number.find_first_not_of("0123456789") == std::string_view::npos;
}

const SettingRule& RuleOf(std::string_view name) {
  for (const SettingRule& rule : kRules) {
    if (rule.name == name) return rule;
  }
  // A numbered port such as "TRESK_COM7" has no row under its own name, so it takes the pattern's.
  for (const SettingRule& rule : kRules) {
    if (rule.name == kPortPattern) return rule;
  }
  return kRules[0];  // not reached: names come from KnownSettingName
}

// The result is a view into `text` and lives no longer than its bytes.
std::string_view TrimBlanksAndTabs(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last + 1 - first);
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative and count as control characters
    // without this cast.
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && c != '\t') || byte == 127) return true;
  }
  return false;
}

// Text from the file as a reason quotes it: at most 40 bytes.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  return "\"" + std::string(text.substr(0, kShown)) +
         (text.size() > kShown ? "...\"" : "\"");
}

// The file's bytes, one more than the bound at most.
std::string ReadBounded(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file;
  if (int error = files.Open(path, kRead, file)) {
    ThrowFileError(files, error, path);
  }
  FileInfo info;
  if (file->Stat(info) == 0 && info.directory) ThrowErrno(EISDIR, path);
  std::string bytes;
  // The extra byte lets ParseSettingsFile tell a file that is too large from one exactly at the
  // bound.
  if (int error = file->ReadAt(0, kMaxSettingsFileBytes + 1, bytes)) {
    ThrowErrno(error, path);
  }
  return bytes;
}

}  // namespace

// Both sides are upper-cased because the options' rows are in lower case. The pattern row is
// passed over, or a literal "TRESK_COMn" in a file would be taken for a setting.
std::string KnownSettingName(std::string_view name) {
  std::string upper = UpperCase(name);
  for (const SettingRule& rule : kRules) {
    if (rule.name != kPortPattern && UpperCase(rule.name) == upper) {
      return std::string(rule.name);
    }
  }
  return IsPortSetting(upper) ? upper : "";
}

// Expects the name as KnownSettingName returns it: "DropFile" gives false. Numbered ports match no
// row and so give false as well.
bool IsCallOption(std::string_view name) {
  for (const SettingRule& rule : kRules) {
    if (rule.name == name) return rule.option;
  }
  return false;
}

std::vector<std::string> ListedSettingNames() {
  std::vector<std::string> names;
  for (const SettingRule& rule : kRules) {
    if (rule.name == kPortPattern) {
      names.push_back(std::string(kPortPrefix) + "1");
      names.push_back(std::string(kPortPrefix) + "2");
    } else {
      names.push_back(std::string(rule.name));
    }
  }
  return names;
}

ParsedSettings ParseSettingsFile(std::string_view bytes) {
  ParsedSettings parsed;
  // Returns a copy of `parsed` with the problem set; the settings of earlier lines stay in it.
  auto bad = [&parsed](int line, std::string why) {
    parsed.problem = SettingsProblem{line, std::move(why)};
    return parsed;
  };
  if (bytes.size() > kMaxSettingsFileBytes) {
    return bad(
        0, "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes");
  }
  // An editor's UTF-8 mark at the start is no part of the first name.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  DosText text(bytes);
  std::string raw;
  while (text.Next(raw)) {
    int n = text.LineNumber();
    // This bound lies below kMaxTextLine, so a value shortened by DosText's cut cannot pass as
    // whole. Blanks around the line count, as it is not trimmed yet.
    if (raw.size() > kMaxSettingsLine) {
      return bad(n,
                 "longer than " + std::to_string(kMaxSettingsLine) + " bytes");
    }
    // Done before comments are skipped, so a control character in a comment is refused too, and
    // before any text of the line is quoted in a reason.
    if (HasControlCharacter(raw)) return bad(n, "a control character");
    std::string_view line = TrimBlanksAndTabs(raw);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' divides the line, so a value may hold more of them: "line=a=b" gives "a=b". A
    // '#' after the value's start belongs to the value.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return bad(n, Quoted(line) + " is not NAME=value");
    }
    std::string_view written = TrimBlanksAndTabs(line.substr(0, equals));
    std::string value(TrimBlanksAndTabs(line.substr(equals + 1)));
    std::string name = KnownSettingName(written);
    if (name.empty()) return bad(n, "no setting is named " + Quoted(written));
    if (value.empty()) return bad(n, name + " has no value");
    // Names are compared in the door's spelling, so "tresk_com1" repeats "TRESK_COM1".
    for (const SettingLine& earlier : parsed.settings) {
      if (earlier.name == name) {
        return bad(n, name + " is set again (first on line " +
                          std::to_string(earlier.line) + ")");
      }
    }
    if (ValueCheck check = RuleOf(name).check) {
      std::string why = check(value);
      if (!why.empty()) return bad(n, name + "=" + Quoted(value) + ": " + why);
    }
    parsed.settings.push_back({name, value, n});
  }
  return parsed;
}

SettingsFile LoadSettingsFile(FileSystem& files, const std::string& nodeDir,
                              const std::string& named) {
  SettingsFile loaded;
  std::string path =
      ResolveDosPath(files, nodeDir, named.empty() ? kSettingsFileName : named);
  // Only the default file may be missing, and then `path` stays empty. A missing file that was
  // named goes on to ReadBounded, whose error becomes the problem.
  if (named.empty() && !PathExists(files, path)) return loaded;
  loaded.path = path;
  try {
    ParsedSettings parsed = ParseSettingsFile(ReadBounded(files, path));
    if (parsed.problem) {
      const SettingsProblem& p = *parsed.problem;
      loaded.problem = DosError{
          dos::kIllegalFunctionCall,
          path + (p.line > 0 ? " line " + std::to_string(p.line) : "") + ": " +
              p.why};
    } else {
      loaded.settings = std::move(parsed.settings);
    }
  } catch (const DosError& error) {
    loaded.problem = error;
  }
  return loaded;
}

}  // namespace tresk
