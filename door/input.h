#ifndef TRESK_DOOR_INPUT_H_
#define TRESK_DOOR_INPUT_H_

#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"

namespace tresk {

// Prints `prompt` and returns the line typed by the caller or the sysop (at
// most 255 characters, without its end). Answers typed ahead after a
// semicolon answer the following calls. Does not return when the keyboard
// time-out passes, the carrier drops or the door's time runs out.
std::string ReadLine(Door& door, std::string_view prompt = "");

// The next key typed at the console that is no hot key, or nothing. Runs
// no checkpoint.
std::optional<Key> NextConsoleKey(Door& door);

// Sleeps until a byte or key can arrive or the next check is due (at most
// `maxMilliseconds`), flushing output first. Returns at once, without
// sleeping, when a hot key is waiting to run.
void WaitForInput(Door& door, int maxMilliseconds);

}  // namespace tresk

#endif  // TRESK_DOOR_INPUT_H_
