#include "door/lockout.h"

#include "door/door_log.h"
#include "door/exits.h"
#include "door/output.h"
#include "formats/text.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

[[noreturn]] void ShowLockOutNotice(Door& door) {
  const std::string rule = Repeat("-", 78);
  PrintEmptyLines(door, 2);
  PrintColouredLine(door, DoorColour::kBrightWhite, rule);
  PrintLine(door);
  PrintColouredLine(door, DoorColour::kYellow,
                    "                  You have been locked out of this door.");
  PrintLine(door);
  PrintColouredLine(door, DoorColour::kBrightWhite, rule);
  EndDoor(door);
}

bool Listed(Door& door) {
  TextReader list(door.platform.files, door.Path("LOCKOUT.LST"));
  std::string name = UpperCase(door.session.callerName);
  std::string line;
  while (list.Next(line)) {
    if (UpperCase(line) == name) return true;
  }
  return false;
}

}  // namespace

void LockOutCheck(Door& door) {
  if (!Listed(door)) return;
  NewScreen(door, StatusLine::kMain);
  AppendToFile(door.platform.files, door.Path(door.config.logDir + "lockout.log"),
               DosLines({Repeat("-", 75),
                         " * " + door.session.callerName +
                             " - Previously locked out of door...",
                         " * Lock out message sent..: " +
                             door.clock.TimeText()}));
  ShowLockOutNotice(door);
}

void LockOutNow(Door& door) {
  if (door.session.LocalTestRun()) return;
  AppendToFile(door.platform.files, door.Path(door.config.logDir + "lockout.lst"),
               door.session.callerName + "\r\n");
  NewScreen(door, StatusLine::kMain);
  LogExitLine(door, " * User Locked out Online.: ");
  ShowLockOutNotice(door);
}

}  // namespace tresk
