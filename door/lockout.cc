#include "door/lockout.h"

#include "door/door_log.h"
#include "door/exits.h"
#include "door/output.h"
#include "formats/text.h"
#include "formats/text_file.h"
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
  TextReader list(door.node.files, door.node.Path("LOCKOUT.LST"));
  std::string name = UpperCase(door.caller.callerName);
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
  AppendToFile(
      door.node.files, door.node.Path(door.node.config.logDir + "lockout.log"),
      DosLines({Repeat("-", 75),
                " * " + door.caller.callerName +
                    " - Previously locked out of door...",
                " * Lock out message sent..: " + door.time.clock.TimeText()}));
  ShowLockOutNotice(door);
}

void LockOutNow(Door& door) {
  if (door.caller.LocalTestRun()) return;
  AppendToFile(door.node.files,
               door.node.Path(door.node.config.logDir + "lockout.lst"),
               door.caller.callerName + "\r\n");
  NewScreen(door, StatusLine::kMain);
  LogExitLine(door, " * User Locked out Online.: ");
  ShowLockOutNotice(door);
}

}  // namespace tresk
