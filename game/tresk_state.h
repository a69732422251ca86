#ifndef TRESK_GAME_TRESK_STATE_H_
#define TRESK_GAME_TRESK_STATE_H_

#include <array>
#include <string>

#include "formats/news_entry.h"

namespace tresk {

// The game's lasting state as read at game start.
struct TreskState {
  std::array<int, 3> combination{1, 1, 1};
  std::string contents;
  bool stethoscopeWorking = false;
  bool scramblerOn = false;
  int alarmLimit = 0;
  int boxAttemptLimit = 0;
  std::string lastPlayer;
  std::string scramblerText;    // "On!" or "Off..."
  std::string stethoscopeText;  // "Working!" or "Broke..."
};

// The call's play record.
struct TreskPlay {
  int attemptCount = 0;
  std::array<std::string, 3> lastDialled{"None...", "None...", "None..."};
  bool mainNewsPending = false;
  NewsEntry mainEntry;
};

}  // namespace tresk

#endif  // TRESK_GAME_TRESK_STATE_H_
