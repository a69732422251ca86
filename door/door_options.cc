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
  std::string DoorArguments::*value;
};

constexpr std::array<ValueOption, 2> kValueOptions = {{
    {"--dropfile", &DoorArguments::dropFile},
    {"--line", &DoorArguments::line},
}};

DoorArguments BadUsage(std::string problem) {
  DoorArguments bad;
  bad.action = DoorArguments::kBadUsage;
  bad.problem = std::move(problem);
  return bad;
}

}  // namespace

DoorArguments ParseDoorArguments(const std::vector<std::string>& args) {
  DoorArguments parsed;
  if (args.size() == 1 && args[0] == "--help") {
    parsed.action = DoorArguments::kHelp;
    return parsed;
  }
  if (args.size() == 1 && args[0] == "--version") {
    parsed.action = DoorArguments::kVersion;
    return parsed;
  }
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      ++i;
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
          value = args[++i];
          hasValue = true;
        }
      } else if (arg.substr(0, o.name.size() + 1) ==
                 std::string(o.name) + "=") {
        option = &o;
        value = arg.substr(o.name.size() + 1);
        hasValue = true;
      }
    }
    if (option == nullptr) {
      return BadUsage("unknown option " + std::string(arg));
    }
    if (!hasValue || value.empty()) {
      return BadUsage(std::string(option->name) + " needs a value");
    }
    parsed.*(option->value) = value;
  }
  parsed.tail.assign(args.begin() + static_cast<long>(i), args.end());
  return parsed;
}

CallerTerminal CallerTerminalFromSettings(const char* terminal,
                                          const char* charset) {
  CallerTerminal chosen;
  chosen.modern = terminal != nullptr && std::string_view(terminal) == "modern";
  chosen.utf8 = charset != nullptr && std::string_view(charset) == "utf8";
  return chosen;
}

DoorOptions DoorOptionsFromEnvironment() {
  DoorOptions options;
  if (const char* mode = std::getenv("TRESK_DROPFILE")) {
    options.dropFileSetting = mode;
    if (UpperCase(Trim(mode)) == "RELAXED") {
      options.dropFileMode = DropFileMode::kRelaxed;
    }
  }
  options.terminal = CallerTerminalFromSettings(std::getenv("TRESK_TERMINAL"),
                                                std::getenv("TRESK_CHARSET"));
  options.reportReason = [](const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
  };
  options.reasonMayReachCaller = StandardErrorIsCallers;
  return options;
}

}  // namespace tresk
