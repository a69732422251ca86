// The main menu, the hub of the game, and the normal way out of it.

#include <string>

#include "boxes/box_section.h"
#include "door/colour_names.h"
#include "door/door_log.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/news.h"
#include "door/output.h"
#include "formats/text.h"
#include "game/crack_tresk.h"
#include "game/door_picture.h"
#include "game/game.h"
#include "game/info_screens.h"
#include "game/tresk_state_files.h"

namespace tresk {

namespace {

// One menu entry as it is drawn. The table only feeds the display: MainMenu compares the answer
// with its own letters, so a new entry needs a line in a row and a branch there.
struct Choice {
  const char* letter;
  const char* label;
};

constexpr Choice kFirstRow[] = {
    {"I", "..Instructions"},
    {"C", "..Crack Main Tresk"},
    {"G", "..Game Stats"},
    {"V", "..Version"},
};
constexpr Choice kSecondRow[] = {
    {"S", "..Safety Deposit Box Section"},
    {"B", "..Bulletin from Sysop"},
};

// Taking the array by reference lets the compiler deduce N, so one function prints rows of
// different lengths, here four and two. The whole row goes on one screen line.
template <size_t N>
void PrintChoices(Door& door, const Choice (&choices)[N]) {
  for (const Choice& choice : choices) {
    PrintPieces(door, {{kBlue, "  ["},
                       {kWhite, choice.letter},
                       {kBlue, "]"},
                       {kCyan, choice.label}});
  }
  PrintLine(door);
}

// Draws the menu and returns the caller's answer, upper-cased.
std::string AskMainMenu(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintColouredLine(door, kWhite,
                    "                         A strongroom game for your BBS");
  PrintLine(door);
  DrawDoorPicture(door);
  PrintLine(door);
  PrintChoices(door, kFirstRow);
  PrintChoices(door, kSecondRow);
  PrintLine(door);
  // Padding on the left is removed so that the number follows the bracket directly.
  const std::string minutes = TrimLeft(door.sysop.minutesShown);
  PrintPieces(door, {{kBlue, "           ["},
                     {kWhite, minutes},
                     {kCyan, " Min Remaining -"},
                     {kBlue, " ("},
                     {kYellow, "Q"},
                     {kBlue, ")"},
                     {kYellow, "="},
                     {kWhite, "Quit to Board"},
                     {kYellow, " - Your Whim ?"},
                     {kBlue, "]"},
                     {kWhite, " "}});
  // Upper-casing here lets the menu test one form of each letter: "q" arrives as "Q".
  return UpperCase(ReadLine(door));
}

void ShowQuitScreen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  DrawDoorPicture(door);
  PrintLine(door);
  PrintColouredLine(door, kYellow,
                    "                      Thank you you playing The Tresk!");
  PrintLine(door);
}

}  // namespace

void MainMenu(Game& game) {
  Door& door = game.door;
  // Every screen, the dialling and the box section come back to this loop,
  // so a caller may visit them any number of times without the stack
  // growing.
  for (;;) {
    // An answer that matches no branch, an empty one included, does nothing, and the loop draws
    // the menu again.
    const std::string answer = AskMainMenu(door);
    if (answer == "I") {
      ShowInstructions(door);
    } else if (answer == "C") {
      CrackTresk(game);
    } else if (answer == "G") {
      ShowGameStats(game);
    } else if (answer == "V") {
      ShowVersion(door);
    } else if (answer == "S") {
      BoxSection(game.boxes);
    } else if (answer == "B") {
      ShowBulletin(door);
    } else if (answer == "Q") {
      ShowQuitScreen(door);
      // No break follows: the loop ends because LeaveGame finishes with ReturnToBoard, which hands
      // the caller back to the board.
      LeaveGame(game);
    }
  }
}

// The common way out for the Quit choice and for the alarm. The news is written here because play
// only fills the entries and raises their pending flags, so a caller who never raised one leaves
// no entry. ReturnToBoard has to stay last, since nothing after it would run, and an exception
// from an earlier step skips the later ones. A won game does not pass through here: OpenTresk
// appends its own entry.
void LeaveGame(Game& game) {
  Door& door = game.door;
  SaveLastPlayer(door, door.caller.callerName);
  if (game.play.mainNewsPending) AppendNewsEntry(door, game.play.mainEntry);
  if (game.boxes.boxNewsPending) AppendNewsEntry(door, game.boxes.boxEntry);
  LogNormalExit(door);
  ReturnToBoard(door);
}

}  // namespace tresk
