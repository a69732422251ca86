#ifndef TRESK_DOOR_DOOR_OPTIONS_H_
#define TRESK_DOOR_DOOR_OPTIONS_H_

// The door's command line and the settings of its environment, read into
// what the call takes.

#include <string>
#include <vector>

#include "platform/caller_terminal.h"

namespace tresk {

struct DoorArguments {
  enum Action { kCall, kHelp, kVersion, kBadUsage };
  Action action = kCall;
  std::string problem;            // kBadUsage: what is wrong, for the sysop
  std::string dropFile;           // --dropfile PATH, "" when not given
  std::string line;               // --line VALUE, "" when not given
  std::vector<std::string> tail;  // the arguments after the options
};

// Reads `args` (those after the program name): options first, each
// "--name VALUE" or "--name=VALUE", then the tail ("LOCAL"). "--" ends the
// options. "--help" and "--version" stand alone. An unknown option, or one
// without its value, is bad usage.
DoorArguments ParseDoorArguments(const std::vector<std::string>& args);

// TRESK_TERMINAL ("classic" or "modern") and TRESK_CHARSET ("cp437" or
// "utf8"), each null when unset. Any other value is the default.
CallerTerminal CallerTerminalFromSettings(const char* terminal,
                                          const char* charset);

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_OPTIONS_H_
