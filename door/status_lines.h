#ifndef TRESK_DOOR_STATUS_LINES_H_
#define TRESK_DOOR_STATUS_LINES_H_

// Rows 1 and 24 of the sysop's screen; rows 2 to 23 are the text window.

#include <string>

#include "door/door.h"

namespace tresk {

void DrawStatusLines(Door& door, StatusLine variant);
// Repaints the minutes and clock of row 1 when the minutes left changed,
// then runs TimeLimitCheck.
void RefreshTopLine(Door& door);
// The minutes left as a number printed on its own (" 95", "-1").
std::string MinutesLeftText(TimeBudget& time);

// The text of row 24's help, 40 characters.
std::string HotKeyHelp();

}  // namespace tresk

#endif  // TRESK_DOOR_STATUS_LINES_H_
