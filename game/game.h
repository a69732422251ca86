#ifndef TRESK_GAME_GAME_H_
#define TRESK_GAME_GAME_H_

// The game's state for one call, beside the door's: what the game start
// read, the play record and the box section's values.

#include <random>

#include "boxes/box_call_state.h"
#include "door/door.h"
#include "game/tresk_state.h"

namespace tresk {

struct Game {
  explicit Game(Door& d) : door(d), boxes(d) {}

  Door& door;
  TreskState state;
  TreskPlay play;
  BoxCall boxes;
  // The scrambler's numbers. Seeded once a run from the system's entropy,
  // so that two calls in the same second still draw different numbers.
  std::mt19937 random{std::random_device{}()};
};

// The main menu loop; never returns.
[[noreturn]] void MainMenu(Game& game);

// The end of a call by the menu's quit entry or the alarm: the last player,
// the pending news entries, the log's exit line and the goodbye.
[[noreturn]] void LeaveGame(Game& game);

}  // namespace tresk

#endif  // TRESK_GAME_GAME_H_
