/*
 * Writes text to the sysop's screen and, in a remote run, queues it for the caller's line. A
 * colour change or form feed is not sent at once: it waits in `pendingPrefix` until the next
 * printed text goes out, which uses it up. Printing also runs the carrier or time checks, and
 * these may end the call, so code after a print is not certain to run. FlushOutput moves the
 * queued bytes and has to come before a sleep.
 */
#include "door/output.h"

#include <algorithm>

#include "door/delay.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/status_lines.h"
#include "formats/text.h"

namespace tresk {

namespace {

constexpr Piece kPressEnterPrompt[] = {
    {DoorColour::kBrightWhite, "Press "}, {DoorColour::kBrightBlue, "["},
    {DoorColour::kYellow, "ENTER"},       {DoorColour::kBrightBlue, "]"},
    {DoorColour::kBrightWhite, " to continue"},
    {DoorColour::kBrightWhite, "..."},
};

// Printed in one run the pieces read "More: [Enter] to Continue, or [N]onstop? ".
constexpr Piece kMorePrompt[] = {
    {DoorColour::kYellow, "More: "},      {DoorColour::kBrightWhite, "["},
    {DoorColour::kBrightCyan, "Enter"},   {DoorColour::kBrightWhite, "]"},
    {DoorColour::kYellow, " to"},         {DoorColour::kYellow, " C"},
    {DoorColour::kBrightCyan, "ontinue"}, {DoorColour::kBrightWhite, ","},
    {DoorColour::kBrightWhite, " or"},    {DoorColour::kBrightWhite, " ["},
    {DoorColour::kYellow, "N"},           {DoorColour::kBrightWhite, "]"},
    {DoorColour::kBrightCyan, "onstop? "},
};

// The caller's copy of a text and its line end: the pending prefix first,
// which is used up.
void SendWithPrefix(Door& door, std::string_view text,
                    std::string_view end = "") {
  if (door.Remote()) {
    door.output.line->Write(door.output.pendingPrefix);
    door.output.line->Write(text);
    door.output.line->Write(end);
  }
  // Cleared in a local run as well, so a prefix does not outlive the text it was set for.
  door.output.pendingPrefix.clear();
}

// The caller's side of a plain text, then the checks that every output
// runs.
void SendAndCheck(Door& door, std::string_view text, std::string_view end) {
  if (door.Remote()) {
    SendWithPrefix(door, text, end);
    CarrierCheck(door);
  } else {
    door.output.pendingPrefix.clear();
  }
  TimeLimitCheck(door);
}

void SetLocalColour(Screen& screen, DoorColour colour) {
  ColourPair pair = LocalColour(colour);
  screen.SetColour(pair.foreground, pair.background);
}

}  // namespace

// Leaves `pendingPrefix` waiting and runs no check, unlike the Print functions.
void SendToCaller(Door& door, std::string_view bytes) {
  if (door.Remote()) door.output.line->Write(bytes);
}

void EraseOnBothSides(Door& door) {
  // Step left, overwrite with a blank, step left again: the local screen takes 1D hex where the
  // caller's terminal takes a backspace.
  door.sysop.screen().Write("\x1d \x1d");
  SendToCaller(door, "\b \b");
}

void PrintLine(Door& door, std::string_view text) {
  door.sysop.screen().Write(text);
  door.sysop.screen().NewLine();
  SendAndCheck(door, text, "\r\n");
}

void PrintPrompt(Door& door, std::string_view text) {
  door.sysop.screen().Write(text);
  SendAndCheck(door, text, "");
}

void PrintColoured(Door& door, DoorColour colour, std::string_view text) {
  SetLocalColour(door.sysop.screen(), colour);
  // Replaces any prefix still waiting. The carrier check comes before the send here, and the time
  // limit is left to the next PrintLine or PrintPrompt.
  door.output.pendingPrefix = door.output.colours[static_cast<int>(colour)];
  door.sysop.screen().Write(text);
  CarrierCheck(door);
  SendWithPrefix(door, text);
}

void PrintColouredLine(Door& door, DoorColour colour, std::string_view text) {
  PrintColoured(door, colour, text);
  PrintLine(door);
}

void PrintPieces(Door& door, std::span<const Piece> pieces) {
  for (const Piece& piece : pieces) {
    PrintColoured(door, piece.colour, piece.text);
  }
}

void PrintPieces(Door& door, std::initializer_list<Piece> pieces) {
  PrintPieces(door, std::span<const Piece>(pieces.begin(), pieces.size()));
}

void PrintEmptyLines(Door& door, int count) {
  for (int i = 0; i < count; ++i) PrintLine(door);
}

void NewScreen(Door& door, StatusLine statusLine) {
  door.sysop.screen().ClearWindow();
  door.output.pendingPrefix = "\f";
  // Sends the form feed at once, as a PrintColoured coming next would overwrite it in
  // `pendingPrefix`.
  PrintLine(door);
  door.output.nonStop = false;
  door.output.pageLineCount = 0;
  DrawStatusLines(door, statusLine);
}

void PressEnterPause(Door& door) {
  PrintPieces(door, kPressEnterPrompt);
  ReadLine(door);
}

void MorePause(Door& door) {
  if (door.output.pageLineCount < 1 || door.output.nonStop) {
    door.output.pageLineCount = 0;
    return;
  }
  for (;;) {
    PrintPieces(door, kMorePrompt);
    std::string answer = ReadLine(door);
    // Only the last character counts: "n" or "xn" turns non-stop on, an empty line continues, and
    // "y" asks again.
    std::string last =
        answer.empty() ? "" : UpperCase(answer.substr(answer.size() - 1));
    if (last.empty()) break;
    if (last == "N") {
      door.output.nonStop = true;
      break;
    }
  }
  door.output.pageLineCount = 0;
}

void FlushOutput(Door& door) {
  // While the caller's line takes nothing the door waits for it, and every
  // pass of that wait is a checkpoint: the sysop's keys and the signals act
  // whatever the line does.
  while (door.output.line && !door.output.line->SendQueued()) {
    // Drawn on each pass too, so the sysop's screen keeps up while the caller's line is stalled.
    door.sysop.console.Flush();
    WaitForLineOutput(door, {.consoleIn = door.sysop.console.PollFd()});
    CarrierCheck(door);
  }
  door.sysop.console.Flush();
}

void WaitForLineOutput(Door& door, WaitSet set) {
  constexpr int kLongestWait = 1000;  // the stall limit is judged this often
  // `set` is a copy, so these changes do not reach the caller's own; -1 stands for no line.
  set.lineOut = door.output.line ? door.output.line->WriteFd() : -1;
  set.consoleOut = door.sysop.console.DrawFd();
  int timeout = kLongestWait;
  int keyTimer = door.sysop.console.PendingKeyMilliseconds();
  // A key timer of 300 gives a wait of 300 ms, 0 gives 1, 5000 leaves the full 1000, and a
  // negative one is ignored.
  if (keyTimer >= 0) timeout = std::min(timeout, std::max(keyTimer, 1));
  door.platform.waiter.WaitFor(set, timeout);
}

void Pause(Door& door, int seconds) {
  FlushOutput(door);
  // Returns to the caller only when DelaySeconds reports true; otherwise the call ends here.
  if (!DelaySeconds(door.time.clock, door.platform.waiter, seconds)) {
    TerminateExit(door);
  }
}

}  // namespace tresk
