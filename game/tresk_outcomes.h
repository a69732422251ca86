#ifndef TRESK_GAME_TRESK_OUTCOMES_H_
#define TRESK_GAME_TRESK_OUTCOMES_H_

// How a play of the Tresk ends when the caller does not simply give up:
// the alarm and the opening.

#include "game/game.h"

namespace tresk {

// The alarm screen beside the Tresk's door, then LeaveGame.
[[noreturn]] void SoundAlarm(Game& game);

// The win: the champion's screen, TRESK.SYS set to open and the winner's
// news entry (neither in a local test run), the log's exit line, and back
// to the board.
[[noreturn]] void OpenTresk(Game& game);

// The main entry of a caller who declined to play again.
void RecordDeclinedGame(Game& game);

}  // namespace tresk

#endif  // TRESK_GAME_TRESK_OUTCOMES_H_
