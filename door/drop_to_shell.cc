#include "door/drop_to_shell.h"

#include <algorithm>
#include <string>

#include "door/exits.h"
#include "door/output.h"

namespace tresk {

namespace {

// The local screen while the sysop is away: cleared, status lines and all,
// with one line on row 2 centred over the first 54 columns.
void ShowShellBanner(Door& door) {
  Screen& screen = door.sysop.screen();
  screen.ClearWindow();
  screen.ClearAll();
  int column = std::max(1, (54 - static_cast<int>(door.doorName.size())) / 2);
  screen.Locate(2, column);
  screen.SetColour(14, 1);
  screen.Write(" Type");
  screen.SetColour(15, 1);
  screen.Write(" EXIT ");
  screen.Write("to return to " + door.doorName + " ");
  screen.NewLine();
  screen.SetColour(7, 0);
}

void RunShell(Door& door) {
  FlushOutput(door);
  door.sysop.console.RunShell();
}

}  // namespace

void DropToDos(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintColouredLine(door, DoorColour::kYellow,
                    "Sysop has dropped to DOS.  Please wait...");
  ShowShellBanner(door);

  RunShell(door);

  // An input that the stay interrupted gets as long after the return as
  // after a chat; else a stay longer than the keyboard time-out would end
  // the call the moment the door reads again.
  if (door.input.inReadLine) {
    door.input.deadline = door.time.clock.SecondsOfDay() + kResumedInputSeconds;
  }
  door.sysop.screen().SetColour(7, 0);
  door.output.colours = FillColourTable(door.caller.graphicsMode);
  // The stay is charged to the caller: the first check in here ends the
  // door when the time ran out meanwhile.
  NewScreen(door, StatusLine::kMain);
  CarrierCheck(door);
  PrintLine(door);
  PrintColouredLine(door, DoorColour::kBrightWhite,
                    "Sysop has returned from DOS.  Press ENTER to Continue...");
  PrintLine(door, " ");
}

}  // namespace tresk
