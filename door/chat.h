#ifndef TRESK_DOOR_CHAT_H_
#define TRESK_DOOR_CHAT_H_

#include "door/door.h"

namespace tresk {

// F7: the sysop chats with the caller until Escape at the console.
void SysopChat(Door& door);

}  // namespace tresk

#endif  // TRESK_DOOR_CHAT_H_
