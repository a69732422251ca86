#ifndef TRESK_DOOR_STARTUP_H_
#define TRESK_DOOR_STARTUP_H_

#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_options.h"
#include "door/door_platform.h"
#include "formats/text.h"  // CommandTail, how start-up reads the arguments

namespace tresk {

// What the door enters once start-up is done and the caller may play: the
// game. It never returns; every way out is an exit.
using CallEntry = std::function<void(Door& door)>;

// Told once what kind of call this is, as soon as start-up knows it and
// before the console is first drawn, so that the console's terminal can be
// chosen then: whether it is remote (or may be: a call with no drop file),
// and the caller's session (its port, or the line its drop file names).
using ConsoleChooser =
    std::function<void(bool remoteCall, const CallerSession& caller)>;

// Runs one call of the door from start-up to its exit, on `platform`, with
// the command-line arguments after the program name, entering `entry`.
// `options` come from the command line and the environment; a failure's
// reason goes to their reportReason after the console is given back. Returns
// the exit status, always 0.
int RunDoor(Platform& platform, const std::vector<std::string>& args,
            const CallEntry& entry, const ConsoleChooser& chooseConsole = {},
            const DoorOptions& options = {});

}  // namespace tresk

#endif  // TRESK_DOOR_STARTUP_H_
