#include "door/exits.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "door/door_log.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "door/status_lines.h"
#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

// Once the call is being ended from outside (a signal, the sysop's F2 or
// F3), the caller's line gets this long at most for what is still queued.
constexpr std::chrono::milliseconds kEndingWait{500};
// How long an exit waits at most for the far end to take what was sent:
// some hosts stop relaying the door's output the moment it exits.
constexpr std::chrono::milliseconds kTakenWait{2000};
// How often the far end is asked when the line has nothing to wait on.
constexpr int kTakenPollMilliseconds = 20;

bool SysopEndsTheCall(const HotKeyState& keys) {
  if (keys.running[static_cast<int>(HotKey::kSendBack)] ||
      keys.running[static_cast<int>(HotKey::kLockOut)]) {
    return true;
  }
  return std::find(keys.pending.begin(), keys.pending.end(),
                   HotKey::kSendBack) != keys.pending.end();
}

bool EndedFromOutside(Door& door) {
  return door.platform.waiter.HangupSignalled() ||
         door.platform.waiter.TerminateSignalled() ||
         SysopEndsTheCall(door.sysop.hotKeys);
}

// Waits for the caller's line to take what is queued before the call ends,
// and then, two seconds at most, for the far end to take it from the line.
// No hot key runs here (F2 pressed meanwhile only cuts the wait short).
// False when the rest was given up.
bool DrainLineForExit(Door& door) {
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> giveUpAt;
  auto givenUp = [&] {
    if (!giveUpAt && EndedFromOutside(door)) {
      giveUpAt = Steady::now() + kEndingWait;
    }
    return giveUpAt && Steady::now() >= *giveUpAt;
  };
  while (door.output.line && !door.output.line->SendQueued()) {
    if (givenUp()) return false;
    door.sysop.console.Flush();
    WaitForLineOutput(door, {.consoleIn = door.sysop.console.PollFd()});
    PollConsoleKeys(door);
  }
  Steady::time_point takenBy = Steady::now() + kTakenWait;
  while (door.output.line && !door.output.line->OutputTaken()) {
    if (givenUp() || Steady::now() >= takenBy) return true;
    door.sysop.console.Flush();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min(takenBy, giveUpAt.value_or(takenBy)) - Steady::now());
    int timeout =
        std::clamp(static_cast<int>(left.count()), 1, kTakenPollMilliseconds);
    door.platform.waiter.WaitFor({.lineIn = door.output.line->TakenFd(),
                                  .consoleIn = door.sysop.console.PollFd()},
                                 timeout);
    PollConsoleKeys(door);
  }
  return true;
}

void CloseLine(CallerOutput& output) {
  if (!output.line) return;
  output.line->Close();
  output.line->RaiseDtr();
  output.line.reset();
}

// Back to 80 x 25 text mode: the screen is cleared in grey on black.
void ResetScreen(Screen& screen) {
  screen.SetColour(7, 0);
  screen.ClearAll();
  screen.ShowCursor(true);
}

[[noreturn]] void CarrierLost(Door& door) {
  CallEnds(door, "the caller hung up");
  Screen& screen = door.sysop.screen();
  screen.SetWindow(2, 23);
  screen.ClearWindow();
  for (int i = 0; i < 4; ++i) screen.NewLine();
  screen.SetColour(15, 0);
  // Centred on the 80 columns; a name too long to centre starts at column 1.
  int column = std::max(
      1, (51 - static_cast<int>(door.node.config.boardName.size())) / 2);
  screen.Locate(screen.Row(), column);
  screen.Write("Carrier Lost! - Returning to " + door.node.config.boardName);
  FlushBeforeExit(door);
  CloseEverything(door);
  LogLostCarrier(door);
  EndDoor(door);
}

// The failure log's entry for DOS error `number`, at this moment.
void AppendErrorEntry(Door& door, int number) {
  std::string entry =
      Repeat("-", 60) + "\r\n * ERROR " + std::to_string(number) + " " +
      door.time.clock.DateText() + " at " + door.time.clock.TimeText() + "\r\n";
  try {
    AppendToFile(door.node.files,
                 door.node.Path(door.node.config.logDir + "door.err"), entry);
  } catch (const DosError&) {
    // The door must still exit; the entry is not retried.
  }
}

// The reason of the failure that ends the call; the first one counts.
void NoteFailure(Door& door, const DosError& error) {
  if (door.failureReason.empty()) door.failureReason = FailureReason(error);
}

// Writes the entry of a failure held back until now, once.
void WriteHeldError(Door& door) {
  if (!door.heldError) return;
  DosError error = *door.heldError;
  door.heldError.reset();
  NoteFailure(door, error);
  AppendErrorEntry(door, error.number);
}

}  // namespace

void CallEnds(Door& door, const char* how) {
  if (door.ending.empty()) door.ending = how;
}

void CloseEverything(Door& door) {
  if (!door.output.line) return;
  DrainLineForExit(door);
  CloseLine(door.output);
}

void FlushBeforeExit(Door& door) {
  // Closed at once either way: nothing follows for the caller, and a second
  // drain would wait for the far end once more.
  DrainLineForExit(door);
  CloseLine(door.output);
  door.sysop.console.Flush();
}

void FinishExit(Door& door) {
  CloseEverything(door);
  WriteHeldError(door);
  door.sysop.console.Flush();
  throw DoorExit{};
}

void CarrierCheck(Door& door) {
  if (door.platform.waiter.TerminateSignalled()) TerminateExit(door);
  PollConsoleKeys(door);
  RunHotKeys(door);
  RefreshTopLine(door);
  if (door.caller.localMode || !door.output.line) return;
  if (door.output.line->CarrierUp() &&
      !door.platform.waiter.HangupSignalled()) {
    return;
  }
  CarrierLost(door);
}

void TimeLimitCheck(Door& door) {
  if (!(door.time.clock.SecondsOfDay() > door.time.end - 60)) return;
  CallEnds(door, "the caller's time ran out");
  door.sysop.screen().SetColour(15, 0);
  SendToCaller(door,
               door.output.colours[static_cast<int>(DoorColour::kBrightWhite)]);
  door.sysop.screen().Write("Out of time.");
  door.sysop.screen().NewLine();
  SendToCaller(door, "Out of time.\r");
  EndDoor(door);
}

void ReturnToBoard(Door& door) {
  CallEnds(door, "the caller returned to the board");
  PrintLine(door);
  PrintColouredLine(
      door, DoorColour::kBrightWhite,
      " Now Returning to " + door.node.config.boardName + ". . . .");
  EndDoor(door);
}

void EndDoor(Door& door) {
  FlushBeforeExit(door);
  ResetScreen(door.sysop.screen());
  FinishExit(door);
}

std::string FailureReason(const DosError& error) {
  std::string where = error.detail.empty() ? "" : error.detail + " ";
  return "tresk40: " + where + "(error " + std::to_string(error.number) + ")";
}

void ErrorExit(Door& door, const DosError& error) {
  int number = error.number;
  NoteFailure(door, error);
  CallEnds(door, "the door failed (see door.err)");
  CloseEverything(door);
  door.sysop.screen().ClearAll();
  AppendErrorEntry(door, number);
  ResetScreen(door.sysop.screen());
  FinishExit(door);
}

void TerminateExit(Door& door) {
  CallEnds(door, "the door was stopped");
  FlushBeforeExit(door);
  ResetScreen(door.sysop.screen());
  FinishExit(door);
}

}  // namespace tresk
