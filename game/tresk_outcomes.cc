/*
 * Carries out the ways a game at the main Tresk can end. SoundAlarm shows the alarm picture and
 * goes out through LeaveGame, while OpenTresk shows the win, records it and returns to the board
 * by itself. RecordDeclinedGame shows nothing: it fills the news entry in game.play and raises its
 * pending flag, and LeaveGame writes the entry later. It must therefore run before the caller
 * leaves if a failed game is to reach the news.
 */
#include "game/tresk_outcomes.h"

#include <string>

#include "door/colour_names.h"
#include "door/door_log.h"
#include "door/exits.h"
#include "door/news.h"
#include "door/output.h"
#include "formats/text.h"
#include "game/door_picture.h"
#include "game/tresk_state_files.h"
#include "platform/cp437.h"

namespace tresk {

namespace {

// The alarm notice beside the door; the side of line 4 (index 3) holds the
// limit and the first and last drawn lines a rule.
// clang-format off
constexpr const char* kAlarmDoor[13][2] = {
    {"┌───┬─────┬────────────────────┬───┬──────┐", nullptr},
    {"├───┴─┬───┴───╔═════════════╗──┴───┴──┬───┤", "                            "},
    {"├─┬───┴──┬────║     THE     ║────┬────┴───┤", " The Alarm has been set to  "},
    {"├─┴──┬───┴────║    TRESK    ║──┬─┴────┬───┤", " allow only "},
    {"├────┴───┬────║ Version 4.0 ║──┴──┬───┴───┤", " attempts to be made!       "},
    {"├──┬────┬┴────║             ║─────┴┬──────┤", "                            "},
    {"├──┴─┬──┴─┬───║           ° ║──┬───┴──┬───┤", " You may try again, but if  "},
    {"├─┬──┴─┬──┴───║           ║ ║──┴─┬────┴───┤", " the combination scrambler  "},
    {"├─┴─┬──┴──┬───║             ║───┬┴────┬───┤", " is on any numbers you hit  "},
    {"├─┬─┴─┬───┴───║             ║───┴┬───┬┴───┤", " will be changed!           "},
    {"├─┴──┬┴────┬──║             ║────┴──┬┴────┤", "                            "},
    {"├─┬──┴──┬──┴┬─╚═════════════╝─┬─────┴┬────┤", nullptr},
    {"└─┴─────┴───┴─────────────────┴──────┴────┘", nullptr},
};
// clang-format on

std::string SideRule() { return "   " + Glyphs(glyph::kHorizontal, 28); }

// Prints the text to the right of one picture row, without ending the line. Rows 0 and 11 get a
// rule and row 12 nothing; these are the rows whose side text is nullptr, which must never reach a
// Piece, because a string_view cannot be made from a null pointer.
void PrintAlarmSide(Game& game, int index) {
  Door& door = game.door;
  if (index == 0 || index == 11) {
    PrintColoured(door, kBlue, SideRule());
  } else if (index < 12) {
    PrintPieces(door, {{kWhite, "   "}, {kCyan, kAlarmDoor[index][1]}});
    // This row's text stops after "allow only" so that the limit can follow in yellow; the
    // sentence goes on in the next row.
    if (index == 3) {
      PrintColoured(door, kYellow, NumberText(game.state.alarmLimit));
    }
  }
}

void ShowWinScreen(Game& game) {
  Door& door = game.door;
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintColouredLine(door, kBlue, SideRule());
  PrintColouredLine(door, kCyan, "        The Tresk is now...");
  PrintColouredLine(door, kWhite, "              OPEN!!");
  PrintColouredLine(door, kBlue, SideRule());
  PrintColouredLine(door, kCyan, "   The New Champ is...");
  PrintColouredLine(door, kYellow, "   " + door.caller.callerName);
  PrintColouredLine(door, kBlue, SideRule());
  PrintColouredLine(door, kCyan, "   The Tresk contains...");
  PrintColouredLine(door, kYellow, "   " + game.state.contents);
  PrintColouredLine(door, kBlue, SideRule());
  PrintColouredLine(door, kWhite, "   The Sysop has been notified!");
  PrintColouredLine(door, kBlue, SideRule());
  PrintEmptyLines(door, 3);
  PrintColoured(door, kWhite, "   ");
  PressEnterPause(door);
}

// Used by both the winning and the failed entry, so the two read alike in the news.
std::string AttemptsText(const Game& game) {
  return "Number of Attempts: " + NumberText(game.play.attemptCount);
}

std::string CallerLine(const CallerSession& caller) {
  return caller.callerName + " From: " + caller.callerLocation;
}

}  // namespace

void SoundAlarm(Game& game) {
  Door& door = game.door;
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  for (int i = 0; i < 13; ++i) {
    // The art is UTF-8 in the source and is converted row by row for output. The side texts are
    // plain ASCII, whose bytes are the same in code page 437, and need no conversion.
    PrintColoured(door, kWhiteOnBlue, Cp437FromUtf8(kAlarmDoor[i][0]));
    PrintAlarmSide(game, i);
    PrintLine(door);
  }
  PrintLine(door);
  PrintColouredLine(door, kWhiteOnRed,
                    "     Thank you for playing The Tresk !     ");
  PrintLine(door);
  PressEnterPause(door);
  LeaveGame(game);
}

// Ends a won game. The caller sees the win screen in any case, but a local test run skips the
// block that marks the Tresk open and writes the news, so a test leaves the game as it was for the
// next caller.
void OpenTresk(Game& game) {
  Door& door = game.door;
  NewsEntry& entry = game.play.mainEntry;
  Pause(door, 1);
  entry.Set(2, "OPENED The Tresk!");
  ShowWinScreen(game);
  if (!door.caller.LocalTestRun()) {
    MarkTreskOpen(door);
    entry.Set(1, CallerLine(door.caller));
    entry.Set(2, "OPENED The Tresk! on: " + door.time.clock.DateText());
    entry.Set(3, AttemptsText(game));
    entry.Set(4, "The thief was able to make off with...");
    entry.Set(5, game.state.contents);
    // Written at once instead of being left pending, because this path goes to ReturnToBoard
    // without passing through LeaveGame.
    AppendNewsEntry(door, entry);
  }
  LogNormalExit(door);
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  DrawDoorPicture(door);
  PrintLine(door);
  ReturnToBoard(door);
}

// Prepares the news of a failed game without writing it. A further call before the caller leaves
// sets the same five lines again, so the entry tells of the latest game only.
void RecordDeclinedGame(Game& game) {
  TreskPlay& play = game.play;
  const TreskState& state = game.state;
  play.mainNewsPending = true;
  play.mainEntry.Set(1, CallerLine(game.door.caller));
  play.mainEntry.Set(2, "Failed to OPEN The Tresk!");
  play.mainEntry.Set(3, game.door.time.clock.DateText());
  play.mainEntry.Set(4, AttemptsText(game));
  std::string combination;
  if (state.scramblerOn) {
    combination =
        "The Real Combination was: " + NumberText(state.combination[0]) + " " +
        NumberText(state.combination[1]) + " " +
        NumberText(state.combination[2]);
  }
  play.mainEntry.Set(5, combination);
}

}  // namespace tresk
