#include "game/game_start.h"

#include "door/exits.h"

namespace tresk {

void GameStart(Door& door) {
  door.doorName = "The Tresk";
  ReturnToBoard(door);
}

}  // namespace tresk
