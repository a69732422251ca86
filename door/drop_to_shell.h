#ifndef TRESK_DOOR_DROP_TO_SHELL_H_
#define TRESK_DOOR_DROP_TO_SHELL_H_

#include "door/door.h"

namespace tresk {

// F10: the sysop leaves for the command interpreter and comes back to the
// same call.
void DropToDos(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_DROP_TO_SHELL_H_
