/*
 * Turns away a caller named in a lock-out list, and lets the sysop lock out the present caller
 * during a call. Both routes clear the screen, make a record of the lock-out and end in the same
 * notice, which does not return, so nothing after it runs.
 */
#include "door/lockout.h"

#include "door/door_log.h"
#include "door/exits.h"
#include "door/output.h"
#include "formats/dos_text.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

[[noreturn]] void ShowLockOutNotice(Door& door) {
  CallEnds(door, "the caller was locked out");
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

}  // namespace

bool LockOutListNames(std::string_view bytes, std::string_view callerName) {
  DosText list(bytes);
  // The name is upper-cased once, each list line in turn: the line "ann lee" matches the caller
  // "Ann Lee", but "ann" alone does not.
  std::string name = UpperCase(callerName);
  std::string line;
  while (list.Next(line)) {
    if (UpperCase(line) == name) return true;
  }
  return false;
}

void LockOutCheck(Door& door) {
  std::string list =
      ReadTextFile(door.node.files, door.node.Path("LOCKOUT.LST"));
  if (!LockOutListNames(list, door.caller.callerName)) return;
  NewScreen(door, StatusLine::kMain);
  // One append carries the three lines, so they reach the log together.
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
  // The name is appended before any output, because NewScreen runs checks that may end the door
  // first.
  AppendToFile(door.node.files,
               door.node.Path(door.node.config.logDir + "lockout.lst"),
               door.caller.callerName + "\r\n");
  NewScreen(door, StatusLine::kMain);
  LogExitLine(door, " * User Locked out Online.: ");
  ShowLockOutNotice(door);
}

}  // namespace tresk
