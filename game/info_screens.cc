/*
 * Draws the game's text screens: the instructions, the state of play, the version, the sysop's
 * bulletin and the notice that the Tresk is already open. Each function starts a new screen,
 * prints its coloured lines and waits at PressEnterPause. Four of them then return to their
 * caller, while ShowAlreadyOpen goes on to ReturnToBoard. The game state is only read here; the
 * one shared value these functions set themselves is the door's page line count, which paces the
 * bulletin.
 */
#include "game/info_screens.h"

#include <string>

#include "door/colour_names.h"
#include "door/exits.h"
#include "door/output.h"
#include "formats/text_file.h"
#include "game/tresk_state_files.h"
#include "platform/cp437.h"

namespace tresk {

namespace {

constexpr DoorColour kPlate = kWhiteOnBlue;

constexpr int kBulletinPage = 20;

void PrintWideRule(Door& door) {
  PrintColouredLine(door, kBlue, Glyphs(glyph::kHorizontal, 78));
}

void PrintVersionRule(Door& door) {
  PrintColouredLine(door, kBlue, "   " + Glyphs(glyph::kDoubleHorizontal, 74));
}

}  // namespace

void ShowInstructions(Door& door) {
  // Both strings need names because a Piece holds only a string_view: a temporary in the array
  // below would be gone before the loop prints it. The texts are padded with spaces to the same 66
  // characters, so that the blue plate has a straight right edge.
  const std::string rule = Glyphs(glyph::kHorizontal, 66);
  const std::string blank(66, ' ');
  const Piece lines[] = {
      {kRed, rule},
      {kPlate,
       "This is a simple game of guess the right combination to The Tresk."},
      {kPlate,
       "Upon entry you may claim the contents of the tresk!               "},
      {kRed, rule},
      {kPlate,
       " Hint...                                                          "},
      {kPlate, blank},
      {kPlate,
       "     Your stethoscope will hear a tumbler click and inform you    "},
      {kPlate,
       "when a correct number has been hit.                               "},
      {kPlate, blank},
      {kPlate, blank},
      {kRed, rule},
      {kPlate,
       "                 Vaild numbers are from 1 to 99!                  "},
      {kRed, rule},
  };
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  for (const Piece& line : lines) {
    // The margin is a piece of its own in kWhite, which keeps the plate's blue background off the
    // first six columns.
    PrintPieces(door, {{kWhite, "      "}, line});
    PrintLine(door);
  }
  PrintLine(door);
  PrintColouredLine(door, kYellow, "                                 Enjoy...");
  PrintEmptyLines(door, 3);
  PressEnterPause(door);
}

void ShowGameStats(Game& game) {
  Door& door = game.door;
  const TreskState& state = game.state;
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintWideRule(door);
  // The values are views into the configuration and the game state, not copies, so neither may
  // change before the rows are printed.
  const Piece rows[][2] = {
      {{kCyan, "     You are Online with.......: "},
       {kYellow, door.node.config.boardName}},
      {{kCyan, "     Combination Scrambler is..: "},
       {kYellow, state.scramblerText}},
      {{kCyan, "     The Main Tresk contains...: "}, {kYellow, state.contents}},
      {{kCyan, "     The Last Player was.......: "},
       {kYellow, state.lastPlayer}},
  };
  for (const auto& row : rows) {
    PrintPieces(door, {row[0], row[1]});
    PrintLine(door);
  }
  PrintWideRule(door);
  PrintLine(door);
  PressEnterPause(door);
}

void ShowVersion(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintVersionRule(door);
  PrintColouredLine(door, kCyan,
                    "      The Tresk - a strongroom game for your BBS");
  PrintColouredLine(
      door, kWhite,
      "      Dial the combination, open the strongroom, claim the prize.");
  PrintColouredLine(
      door, kYellow,
      "      Safety deposit boxes for every caller of the board.");
  PrintVersionRule(door);
  PrintLine(door);
  PrintColouredLine(door, kWhite,
                    "                              >> The  Tresk <<");
  PrintColouredLine(door, kCyan,
                    "                                 Version 4.0");
  PrintColouredLine(
      door, kWhite,
      "                 The sysop sets the prize and resets the game.");
  PrintColouredLine(door, kYellow,
                    "                        Good luck, and mind the alarm!");
  PrintLine(door);
  PrintVersionRule(door);
  PrintEmptyLines(door, 2);
  PressEnterPause(door);
}

void ShowBulletin(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  {
    // The inner block ends the reader's life before the closing pause, so it is not held while the
    // caller reads. OpenBulletin runs after the new screen has started, so an error from it leaves
    // that screen empty.
    TextReader bulletin = OpenBulletin(door);
    // Lines printed before the bulletin must not count towards its first page.
    door.output.pageLineCount = 0;
    std::string line;
    while (bulletin.Next(line)) {
      PrintColouredLine(door, kWhite, line);
      ++door.output.pageLineCount;
      // The count is not set back here, so the next page relies on MorePause doing it. A bulletin
      // of exactly 20 lines pauses here and again at the end.
      if (door.output.pageLineCount >= kBulletinPage) MorePause(door);
    }
  }
  PrintLine(door);
  PressEnterPause(door);
}

void ShowAlreadyOpen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintWideRule(door);
  PrintLine(door);
  PrintColouredLine(door, kWhite,
                    "                         The Tresk has been OPENED!");
  PrintLine(door);
  PrintColouredLine(
      door, kYellow,
      "                   Please ask the Sysop to reset the game.");
  PrintEmptyLines(door, 2);
  PrintWideRule(door);
  PrintEmptyLines(door, 3);
  PressEnterPause(door);
  ReturnToBoard(door);
}

}  // namespace tresk
