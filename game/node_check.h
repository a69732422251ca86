#ifndef TRESK_GAME_NODE_CHECK_H_
#define TRESK_GAME_NODE_CHECK_H_

// `tresk40 --check`: reads the node's files the way a call would and says
// what it found, without opening a line, writing a file or holding a lock.

#include <string>

#include "door/door_options.h"
#include "door/door_platform.h"

namespace tresk {

// Fills `report` (lines ended by LF) and returns 0 when a call could start
// ("ready"), 1 when it finds a problem (each one named with its reason).
// `platform`'s console should show nothing: the check draws no screen.
int CheckNode(Platform& platform, const DoorOptions& options,
              std::string& report);

}  // namespace tresk

#endif  // TRESK_GAME_NODE_CHECK_H_
