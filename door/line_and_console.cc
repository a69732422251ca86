/*
 * Picks the line a call opens and decides whether the sysop gets a console, from the environment,
 * the caller's session and the state of standard input and output. The line's name feeds the
 * console's choice, since a terminal that carries the caller cannot also serve the sysop. The
 * first source or test that applies wins, so the order of the returns is the precedence.
 */
#include "door/line_and_console.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/line.h"

namespace tresk {

std::string CallLineName(const std::string& lineForCall,
                         const CallerSession& caller, bool relaxed) {
  if (!lineForCall.empty()) return lineForCall;
  if (!caller.lineName.empty()) return caller.lineName;
  return PortLineName(caller.comPort, relaxed);
}

ConsoleChoice ChooseConsole(const std::string& callLine, bool remoteCall) {
  using Kind = ConsoleChoice::Kind;
  if (const char* setting = std::getenv("TRESK_CONSOLE")) {
    std::string named = setting;
    if (named == "none") return {Kind::kNone, "", "TRESK_CONSOLE=none"};
    return {Kind::kNamed, named, "TRESK_CONSOLE=" + named};
  }
  // Runs for local calls too: TRESK_COM1=stdio rules the console out even when `remoteCall` is
  // false.
  for (const char* name : {"TRESK_COM1", "TRESK_COM2"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && LineUsesStdio(value)) {
      return {Kind::kNone, "",
              std::string("standard input and output are the line ") + name +
                  "=" + value};
    }
  }
  if (remoteCall && LineUsesStdio(callLine)) {
    return {Kind::kNone, "",
            "standard input and output are the line " + callLine};
  }
  if (remoteCall && StdinIsOwnSessionTerminal()) {
    return {Kind::kNone, "",
            "standard input is the terminal a host made for the call: the "
            "caller's"};
  }
  // Both must be terminals: with output redirected to a file the call gets no console, even if
  // input is a keyboard.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return {Kind::kNone, "", "standard input or output is not a terminal"};
  }
  return {Kind::kOwnTerminal, "", "standard input and output"};
}

}  // namespace tresk
