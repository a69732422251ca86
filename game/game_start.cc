#include "game/game_start.h"

#include "door/door_log.h"
#include "game/game.h"
#include "game/info_screens.h"
#include "game/tresk_state_files.h"

namespace tresk {

void GameStart(Door& door) {
  // The game's state lives here for the rest of the call: no exit returns.
  Game game(door);
  game.play.mainEntry.Set(2, "Failed to OPEN The Tresk!");
  door.doorName = "The Tresk";
  door.sysop.screen().SetColour(15, 0);
  if (LoadTreskStatus(door)) ShowAlreadyOpen(door);
  LoadTreskState(door, game.random, game.state);
  game.boxes.attemptLimit = game.state.boxAttemptLimit;
  LogEntry(door);
  MainMenu(game);
}

}  // namespace tresk
