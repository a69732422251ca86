#ifndef TRESK_DOOR_EXITS_H_
#define TRESK_DOOR_EXITS_H_

// The watchdogs that end a call from anywhere, and the exits. No exit
// returns: each does its steps and throws DoorExit.

#include "door/door.h"

namespace tresk {

// Records how the call ends, for the sysop's watchers, unless an exit
// already has.
void CallEnds(Door& door, const char* how);

// Runs pending hot keys and the status line's refresh; ends the door when
// the caller has gone (or SIGTERM arrived).
void CarrierCheck(Door& door);
// Ends the door with "Out of time." once less than a minute is left.
void TimeLimitCheck(Door& door);
// The normal goodbye: " Now Returning to " the board.
[[noreturn]] void ReturnToBoard(Door& door);
// Resets the screen, closes everything, raises DTR and exits.
[[noreturn]] void EndDoor(Door& door);
// The failure exit: a door.err entry with the error's number, nothing to
// the caller, and its reason for standard error at the end.
[[noreturn]] void ErrorExit(Door& door, const DosError& error);

// The one plain line of `error`'s reason, as standard error gets it.
std::string FailureReason(const DosError& error);
// The common last step of every exit: closes the line, draws the console
// once more and unwinds to main.
[[noreturn]] void FinishExit(Door& door);
// SIGTERM: closes everything, resets the screen, exits; no log line.
[[noreturn]] void TerminateExit(Door& door);
// Closes the line (restoring its settings) and raises DTR, once it has
// taken what is queued. Safe to call more than once.
void CloseEverything(Door& door);
// An exit's flush, which closes the line: it is waited for as FlushOutput
// waits, and then (two seconds at most) until the far end has taken what
// was sent, but no hot key runs, and once the call is being ended from
// outside (a signal, F2, F3) the line gets half a second in all and is then
// closed with the rest dropped. The console is drawn, never waited for.
void FlushBeforeExit(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_EXITS_H_
