#include "door/exits.h"

#include <algorithm>

#include "door/door_log.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "door/status_lines.h"
#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

// Back to 80 x 25 text mode: the screen is cleared in grey on black.
void ResetScreen(Door& door) {
  door.screen().SetColour(7, 0);
  door.screen().ClearAll();
  door.screen().ShowCursor(true);
}

[[noreturn]] void CarrierLost(Door& door) {
  Screen& screen = door.screen();
  screen.SetWindow(2, 23);
  screen.ClearWindow();
  for (int i = 0; i < 4; ++i) screen.NewLine();
  screen.SetColour(15, 0);
  // Centred on the 80 columns; a name too long to centre starts at column 1.
  int column = std::max(
      1, (51 - static_cast<int>(door.config.boardName.size())) / 2);
  screen.Locate(screen.Row(), column);
  screen.Write("Carrier Lost! - Returning to " + door.config.boardName);
  FlushOutput(door);
  CloseEverything(door);
  LogLostCarrier(door);
  EndDoor(door);
}

// The failure log's entry for DOS error `number`, at this moment.
void AppendErrorEntry(Door& door, int number) {
  std::string entry = Repeat("-", 60) + "\r\n * ERROR " +
                      std::to_string(number) + " " + door.clock.DateText() +
                      " at " + door.clock.TimeText() + "\r\n";
  try {
    AppendToFile(door.platform.files, door.Path(door.config.logDir + "door.err"), entry);
  } catch (const DosError&) {
    // The door must still exit; the entry is not retried.
  }
}

// Writes the entry of a failure held back until now, once.
void WriteHeldError(Door& door) {
  if (door.heldErrorNumber == 0) return;
  int number = door.heldErrorNumber;
  door.heldErrorNumber = 0;
  AppendErrorEntry(door, number);
}

}  // namespace

void CloseEverything(Door& door) {
  if (door.line) {
    door.line->Close();
    door.line->RaiseDtr();
    door.line.reset();
  }
}

void FinishExit(Door& door) {
  CloseEverything(door);
  WriteHeldError(door);
  door.console().Flush();
  throw DoorExit{};
}

void CarrierCheck(Door& door) {
  if (door.platform.waiter.TerminateSignalled()) TerminateExit(door);
  PollConsoleKeys(door);
  RunHotKeys(door);
  RefreshTopLine(door);
  if (door.session.localMode || !door.line) return;
  if (door.line->CarrierUp() && !door.platform.waiter.HangupSignalled()) {
    return;
  }
  CarrierLost(door);
}

void TimeLimitCheck(Door& door) {
  if (!(door.clock.SecondsOfDay() > door.session.sessionEnd - 60)) return;
  door.screen().SetColour(15, 0);
  SendToCaller(door, door.colours[static_cast<int>(DoorColour::kBrightWhite)]);
  door.screen().Write("Out of time.");
  door.screen().NewLine();
  SendToCaller(door, "Out of time.\r");
  EndDoor(door);
}

void ReturnToBoard(Door& door) {
  PrintLine(door);
  PrintColouredLine(door, DoorColour::kBrightWhite,
                    " Now Returning to " + door.config.boardName + ". . . .");
  EndDoor(door);
}

void EndDoor(Door& door) {
  FlushOutput(door);
  ResetScreen(door);
  FinishExit(door);
}

void ErrorExit(Door& door, int number) {
  CloseEverything(door);
  door.screen().ClearAll();
  AppendErrorEntry(door, number);
  ResetScreen(door);
  FinishExit(door);
}

void TerminateExit(Door& door) {
  FlushOutput(door);
  door.screen().SetColour(7, 0);
  FinishExit(door);
}

}  // namespace tresk
