#ifndef TRESK_DOOR_DOOR_LOG_H_
#define TRESK_DOOR_DOOR_LOG_H_

// door.log: an entry block for every caller who enters and a line for how
// the visit ended. A local test run writes none of it.

#include <string>

#include "door/door.h"

namespace tresk {

void LogEntry(Door& door);
void LogNormalExit(Door& door);
void LogLostCarrier(Door& door);
// Appends `text` followed by the time of day as one line to door.log.
void LogExitLine(Door& door, const std::string& text);

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_LOG_H_
