#include "door/door_log.h"

#include "formats/text.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

void AppendLog(Door& door, const std::string& lines) {
  AppendToFile(door.platform.files, door.Path(door.config.logDir + "door.log"), lines);
}

}  // namespace

void LogEntry(Door& door) {
  if (door.session.LocalTestRun()) return;
  const CallerSession& s = door.session;
  AppendLog(door, DosLines({
                      Repeat("-", 75),
                      " * " + s.callerName,
                      " * Calling from...........: " + s.callerLocation,
                      " * Name of Door...........: " + door.doorName,
                      " * Entered on.............: " + door.clock.DateText(),
                      " * Time entered...........: " + door.clock.TimeText(),
                      " * Baud rate..............: " + s.shownSpeed,
                  }));
}

void LogExitLine(Door& door, const std::string& text) {
  AppendLog(door, text + door.clock.TimeText() + "\r\n");
}

void LogNormalExit(Door& door) {
  if (door.session.LocalTestRun()) return;
  LogExitLine(door, " * Normal door exit.......: ");
}

void LogLostCarrier(Door& door) {
  if (door.session.LocalTestRun()) return;
  LogExitLine(door, " *** Lost Carrier! ***....: ");
}

}  // namespace tresk
