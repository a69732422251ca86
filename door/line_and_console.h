#ifndef TRESK_DOOR_LINE_AND_CONSOLE_H_
#define TRESK_DOOR_LINE_AND_CONSOLE_H_

// Which line a call opens and which terminal the sysop's console takes:
// the one choice that a call makes and `tresk40 --check` reports.

#include <string>

#include "door/caller_session.h"

namespace tresk {

// The line a remote call opens: `lineForCall` (--line), else the line the
// drop file names itself, else COMn's line (PortLineName; `relaxed` as the
// drop file is read). Empty for a port that has no line.
std::string CallLineName(const std::string& lineForCall,
                         const CallerSession& caller, bool relaxed);

struct ConsoleChoice {
  enum class Kind {
    kNone,         // no terminal: the call is played without a console
    kNamed,        // the terminal device TRESK_CONSOLE names
    kOwnTerminal,  // the door's own standard input and output
  };
  Kind kind = Kind::kNone;
  std::string device;  // kNamed: the device path
  std::string why;     // for the sysop: what made the choice
};

// The console of a call whose line is `callLine` ("" while it is not known
// yet), remote or local. TRESK_CONSOLE, when set, decides. Unset, the
// door's own terminal, unless standard input or output is no terminal or
// is the caller's line: TRESK_COM1 or TRESK_COM2 of stdio, fd:0 or fd:1
// and, in a remote call, a `callLine` on them or a terminal that a host
// made for the door (StdinIsOwnSessionTerminal).
ConsoleChoice ChooseConsole(const std::string& callLine, bool remoteCall);

}  // namespace tresk

#endif  // TRESK_DOOR_LINE_AND_CONSOLE_H_
