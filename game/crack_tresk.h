#ifndef TRESK_GAME_CRACK_TRESK_H_
#define TRESK_GAME_CRACK_TRESK_H_

#include "game/game.h"

namespace tresk {

// The dialling, entered by the main menu's C: attempts until the caller
// declines to play again, which returns to the menu. The alarm (LeaveGame)
// and the opening of the Tresk (back to the board) do not return.
void CrackTresk(Game& game);

}  // namespace tresk

#endif  // TRESK_GAME_CRACK_TRESK_H_
