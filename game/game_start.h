#ifndef TRESK_GAME_GAME_START_H_
#define TRESK_GAME_GAME_START_H_

#include "door/door.h"

namespace tresk {

// Entered when the caller may play; never returns.
[[noreturn]] void GameStart(Door& door);

}  // namespace tresk

#endif  // TRESK_GAME_GAME_START_H_
