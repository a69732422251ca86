#ifndef TRESK_DOOR_OUTPUT_H_
#define TRESK_DOOR_OUTPUT_H_

// The door's only way of writing: every text goes to the local screen and,
// in a remote run, to the caller, whose copy is coloured in ANSI mode.

#include <initializer_list>
#include <span>
#include <string_view>

#include "door/door.h"

namespace tresk {

// Writes `text` and ends the line on both sides.
void PrintLine(Door& door, std::string_view text = "");
// Writes `text` without ending the line.
void PrintPrompt(Door& door, std::string_view text);
// Writes `text` in `colour` without ending the line.
void PrintColoured(Door& door, DoorColour colour, std::string_view text);
// Writes `text` in `colour` and ends the line.
void PrintColouredLine(Door& door, DoorColour colour, std::string_view text);

// One run of text in one colour; a screen line is a few of them.
struct Piece {
  DoorColour colour;
  std::string_view text;
};

// Prints each piece in its colour without ending the line.
void PrintPieces(Door& door, std::span<const Piece> pieces);
void PrintPieces(Door& door, std::initializer_list<Piece> pieces);

// `count` empty lines.
void PrintEmptyLines(Door& door, int count);

// Clears both screens (a form feed to the caller) and draws `statusLine`.
void NewScreen(Door& door, StatusLine statusLine);
// "Press [ENTER] to continue..." and a line read and ignored.
void PressEnterPause(Door& door);
// The "More:" paging prompt, asked while `pageLineCount` is 1 or more and
// non-stop is off.
void MorePause(Door& door);

// Sends what is queued for the caller and draws the local screen. Runs
// before every wait and delay. While the caller's line takes nothing it
// waits, running the checks of every output (hot keys, signals, carrier)
// on each pass; the console is never waited for.
void FlushOutput(Door& door);

// Sleeps until the caller's line can take output or `set` is ready (at
// most a second), drawing on the console as its terminal takes output.
void WaitForLineOutput(Door& door, WaitSet set);

// Sends bytes to the caller as they are (remote runs only).
void SendToCaller(Door& door, std::string_view bytes);

// Takes the character before the cursor back on both screens.
void EraseOnBothSides(Door& door);

// When a chat or the shell interrupted an input, the caller has this long
// to finish it after the return, whatever the configured time-out.
inline constexpr double kResumedInputSeconds = 240;

// DelaySeconds with the output flushed first.
void Pause(Door& door, int seconds);

}  // namespace tresk

#endif  // TRESK_DOOR_OUTPUT_H_
