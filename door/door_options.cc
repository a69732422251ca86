/*
 * Parses the command line into DoorArguments, then merges that with the environment and the
 * settings file into DoorOptions. Both steps use one table of value options, so the parser and the
 * merge agree on the names. The merge picks a source for each setting, puts winning file values
 * into the environment and only then reads the environment, an order the result depends on. Wrong
 * usage comes back as an action with a text, not as an exception.
 */
#include "door/door_options.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "formats/text.h"

namespace tresk {

namespace {

struct ValueOption {
  std::string_view name;
  // A pointer to member, so one table row can both store a parsed value and fetch it again.
  std::string DoorArguments::*value;
};

constexpr std::array<ValueOption, 3> kValueOptions = {{
    {"--dropfile", &DoorArguments::dropFile},
    {"--line", &DoorArguments::line},
    {"--settings", &DoorArguments::settingsFile},
}};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The value the command line gave the option of that name ("line").
std::string GivenOnCommandLine(const DoorArguments& args,
                               const std::string& name) {
  // The table's names carry the leading "--", which substr(2) drops to match a setting's name. The
  // parser refuses empty values, so an empty result means the option was not given.
  for (const ValueOption& o : kValueOptions) {
    if (o.name.substr(2) == name) return args.*(o.value);
  }
  return "";
}

const SettingLine* InFile(const std::vector<SettingLine>& lines,
                          const std::string& name) {
  // The first line of that name wins if it occurs twice. The pointer leads into `lines` and lives
  // no longer than that vector.
  for (const SettingLine& line : lines) {
    if (line.name == name) return &line;
  }
  return nullptr;
}

DoorArguments BadUsage(std::string problem) {
  DoorArguments bad;
  bad.action = DoorArguments::kBadUsage;
  bad.problem = std::move(problem);
  return bad;
}

}  // namespace

DoorArguments ParseDoorArguments(const std::vector<std::string>& args) {
  DoorArguments parsed;
  // These two count only as the sole argument; beside others they reach the option loop and are
  // refused as unknown.
  if (args.size() == 1 && args[0] == "--help") {
    parsed.action = DoorArguments::kHelp;
    return parsed;
  }
  if (args.size() == 1 && args[0] == "--version") {
    parsed.action = DoorArguments::kVersion;
    return parsed;
  }
  size_t i = 0;
  bool dashesEndedOptions = false;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      // Steps over the "--" itself, so that the tail begins with the word after it.
      ++i;
      dashesEndedOptions = true;
      break;
    }
    if (arg.substr(0, 2) != "--") break;
    if (arg == "--check") {
      parsed.action = DoorArguments::kCheck;
      continue;
    }
    const ValueOption* option = nullptr;
    std::string value;
    bool hasValue = false;
    for (const ValueOption& o : kValueOptions) {
      if (arg == o.name) {
        option = &o;
        if (i + 1 < args.size()) {
          // Takes the next word whatever it looks like, even one that begins with "--". `arg`
          // still views the option's own word, so the rest of the loop compares the right text.
          value = args[++i];
          hasValue = true;
        }
      } else if (arg.substr(0, o.name.size() + 1) ==
                 std::string(o.name) + "=") {
        option = &o;
        // Only the first "=" after the name separates: "--line=a=b" gives the value "a=b".
        value = arg.substr(o.name.size() + 1);
        hasValue = true;
      }
    }
    if (option == nullptr) {
      return BadUsage("unknown option " + std::string(arg));
    }
    // Catches both an option at the end of the line and an empty value, as in "--line=".
    if (!hasValue || value.empty()) {
      return BadUsage(std::string(option->name) + " needs a value");
    }
    if (option->value == &DoorArguments::line) {
      std::string why = LineNameProblem(value);
      if (!why.empty()) return BadUsage("--line \"" + value + "\": " + why);
    }
    parsed.*(option->value) = value;
  }
  // `i` now stands at the first word that is no option, or at the end, which gives an empty tail.
  parsed.tail.assign(args.begin() + static_cast<long>(i), args.end());
  if (!dashesEndedOptions) {
    for (const std::string& word : parsed.tail) {
      if (StartsWith(word, "--")) {
        return BadUsage(word + " after " + parsed.tail[0] +
                        ": options come first (after \"--\" it is part of "
                        "the command tail)");
      }
    }
  }
  return parsed;
}

CallerTerminal CallerTerminalFromSettings(const char* terminal,
                                          const char* charset,
                                          const char* input) {
  CallerTerminal chosen;
  // These comparisons are exact, case included, and a null counts as not chosen.
  chosen.modern = terminal != nullptr && std::string_view(terminal) == "modern";
  chosen.utf8 = charset != nullptr && std::string_view(charset) == "utf8";
  chosen.utf8Input = input != nullptr && std::string_view(input) == "utf8";
  return chosen;
}

DoorOptions DoorOptionsFromEnvironment() {
  DoorOptions options;
  if (const char* mode = std::getenv("TRESK_DROPFILE")) {
    // The raw text is kept for reports; only the comparison trims it and ignores case.
    options.dropFileSetting = mode;
    if (UpperCase(Trim(mode)) == "RELAXED") {
      options.dropFileMode = DropFileMode::kRelaxed;
    }
  }
  options.terminal = CallerTerminalFromSettings(std::getenv("TRESK_TERMINAL"),
                                                std::getenv("TRESK_CHARSET"),
                                                std::getenv("TRESK_INPUT"));
  options.reportReason = [](const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
  };
  options.reasonMayReachCaller = StandardErrorIsCallers;
  return options;
}

DoorOptions DoorOptionsFor(const DoorArguments& args,
                           const SettingsFile& file) {
  const std::vector<SettingLine> none;
  // A file with a problem counts as empty, yet every setting still gets an origin entry below.
  const std::vector<SettingLine>& given = file.problem ? none : file.settings;
  std::vector<std::string> names = ListedSettingNames();
  // The ports past COM2 only where something sets them.
  for (int n = 3; n <= 99; ++n) {
    std::string name = "TRESK_COM" + std::to_string(n);
    if (std::getenv(name.c_str()) != nullptr || InFile(given, name)) {
      names.push_back(name);
    }
  }
  std::vector<SettingOrigin> origins;
  for (const std::string& name : names) {
    SettingOrigin origin;
    origin.name = name;
    // Call options are looked for on the command line and in the file, never in the environment;
    // the other settings skip the command line.
    bool option = IsCallOption(name);
    std::string commandLine = option ? GivenOnCommandLine(args, name) : "";
    const char* environment = option ? nullptr : std::getenv(name.c_str());
    if (!commandLine.empty()) {
      origin.value = commandLine;
      origin.source = SettingSource::kCommandLine;
    } else if (environment != nullptr) {
      // A variable that is set but empty still wins over the file, because only null means unset
      // here.
      origin.value = environment;
      origin.source = SettingSource::kEnvironment;
    } else if (const SettingLine* line = InFile(given, name)) {
      origin.value = line->value;
      origin.source = SettingSource::kSettingsFile;
      origin.fileLine = line->line;
      // The final 0 tells setenv not to replace an existing value.
      if (!option) setenv(name.c_str(), line->value.c_str(), 0);
    }
    origins.push_back(std::move(origin));
  }
  // Must follow the loop above: it reads with getenv, and the file's values are in the environment
  // only now.
  DoorOptions options = DoorOptionsFromEnvironment();
  for (const SettingOrigin& origin : origins) {
    // An empty drop file name leaves the optional unset, so DOOR.CFG's directory stays in force.
    if (origin.name == "dropfile" && !origin.value.empty()) {
      options.dropFile = origin.value;
    } else if (origin.name == "line") {
      options.line = origin.value;
    }
  }
  options.settingsFile = file.path;
  // Moved only after the loop above has finished reading the origins.
  options.settings = std::move(origins);
  options.settingsProblem = file.problem;
  return options;
}

}  // namespace tresk
