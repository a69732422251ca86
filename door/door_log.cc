#include "door/door_log.h"

#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

// A line whose lock wait was given up (the call is ending, or SIGTERM came
// in an exit) is left out, and the call goes on to its end.
void AppendLog(Door& door, const std::string& lines) {
  try {
    AppendToFile(door.node.files,
                 door.node.Path(door.node.config.logDir + "door.log"), lines);
  } catch (const DosError& error) {
    if (!door.lockWaits.TakeGivenUp(error)) throw;
  }
}

}  // namespace

void LogEntry(Door& door) {
  if (door.caller.LocalTestRun()) return;
  const CallerSession& s = door.caller;
  AppendLog(door,
            DosLines({
                Repeat("-", 75),
                " * " + s.callerName,
                " * Calling from...........: " + s.callerLocation,
                " * Name of Door...........: " + door.doorName,
                " * Entered on.............: " + door.time.clock.DateText(),
                " * Time entered...........: " + door.time.clock.TimeText(),
                " * Baud rate..............: " + s.shownSpeed,
            }));
}

void LogExitLine(Door& door, const std::string& text) {
  AppendLog(door, text + door.time.clock.TimeText() + "\r\n");
}

void LogNormalExit(Door& door) {
  if (door.caller.LocalTestRun()) return;
  LogExitLine(door, " * Normal door exit.......: ");
}

void LogLostCarrier(Door& door) {
  if (door.caller.LocalTestRun()) return;
  LogExitLine(door, " *** Lost Carrier! ***....: ");
}

}  // namespace tresk
