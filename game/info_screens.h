#ifndef TRESK_GAME_INFO_SCREENS_H_
#define TRESK_GAME_INFO_SCREENS_H_

// The main menu's information screens. Each ends with the press-Enter pause
// and returns to the menu, which draws itself again.

#include "door/door.h"
#include "game/game.h"

namespace tresk {

void ShowInstructions(Door& door);
void ShowGameStats(Game& game);
void ShowVersion(Door& door);
// tresk.bul line by line, paged every 20 lines; throws DosError 53 when the
// sysop has none.
void ShowBulletin(Door& door);

// Shown at game start while the Tresk stands open: tells the caller so and
// returns to the board, writing nothing.
[[noreturn]] void ShowAlreadyOpen(Door& door);

}  // namespace tresk

#endif  // TRESK_GAME_INFO_SCREENS_H_
