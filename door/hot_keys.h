#ifndef TRESK_DOOR_HOT_KEYS_H_
#define TRESK_DOOR_HOT_KEYS_H_

// The sysop's hot keys: taken out of the console's key stream, queued, and
// run at the door's checkpoints.

#include <optional>

#include "door/door.h"

namespace tresk {

// The hot key that `key` is in this run, if any (F7 only in remote runs).
std::optional<HotKey> MatchHotKey(const Door& door, Key key);

// Reads every key the console has: hot keys are queued, others go to
// `door.sysop.keyboard`.
void PollConsoleKeys(Door& door);

// Runs the queued hot keys whose handler is not already running.
void RunHotKeys(Door& door);
// True when a queued hot key could run now.
bool HotKeysRunnable(const Door& door);

// The handlers of F2 and the time keys.
void SendBackToBoard(Door& door);
void AddMinute(Door& door);
void TakeMinute(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_HOT_KEYS_H_
