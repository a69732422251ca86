#include "boxes/crack_box.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/crack_endings.h"
#include "boxes/digit_entry.h"
#include "common/text.h"
#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"

namespace tresk {

namespace {

// Counts the attempt; false when it is one more than the call allows.
bool BeginAttempt(Game& game, long number, const BoxRecord& box) {
  Door& door = game.door;
  door.statusBoxNumber = number;
  door.statusBoxCombination = box.combination;
  NewScreen(door, StatusLine::kBox);
  ++game.boxes.attemptsUsed;
  return game.boxes.attemptsUsed <= game.state.boxAttemptLimit;
}

void ShowBoxToCrack(Game& game, long number, const BoxRecord& box) {
  Door& door = game.door;
  PrintLine(door);
  PrintBoxRule(door);
  PrintLine(door);
  PrintBoxNumber(door, number);
  PrintPieces(door, {{kYellow, "Owner.......: "}, {kCyan, box.owner}});
  PrintLine(door);
  PrintPieces(door, {{kCyan, "Box Contains: "}, {kWhite, box.contents}});
  PrintLine(door);
  PrintPieces(door, {{kCyan, "Max Attempts: "},
                     {kCyan, NumberText(game.state.boxAttemptLimit)}});
  PrintLine(door);
  PrintPieces(door,
              {{kYellow, "Attempt.....: "},
               {kWhite, "[" + std::to_string(game.boxes.attemptsUsed) + "]  "},
               {kYellow, "Your Last Number was: "},
               {kWhite, NumberText(game.boxes.lastNumber)}});
  PrintLine(door);
  PrintBoxRule(door);
  PrintEmptyLines(door, 2);
}

// Reads the four digits of a guess and records its value as lastNumber.
void ReadGuess(Game& game) {
  Door& door = game.door;
  game.boxes.lastNumber = 0;
  PrintColouredLine(door, kWhite, "Enter Combination Number 4 Digets.");
  PrintLine(door);
  std::string digits;
  for (char k = '1'; k <= '4'; ++k) {
    digits += ReadOneDigit(door, [&door, k] {
      PrintPieces(door, {{kYellow, "Number must be 0 thru 9.."},
                         {kBlue, "["},
                         {kWhite, std::string(1, k)},
                         {kBlue, "]"},
                         {kWhite, "...: "}});
    });
  }
  PrintBoxRule(door);
  PrintLine(door);
  game.boxes.lastNumber = std::stoll(digits);
}

constexpr Piece kPlayAgainChoices[] = {
    {kBlue, "                       ["},
    {kWhite, "P"},
    {kBlue, "]"},
    {kCyan, " - Play Again"},
    {kBlue, "   ["},
    {kWhite, "Q"},
    {kBlue, "]"},
    {kCyan, " - Quit"},
};

// "Not this time....": true when the caller plays again, false to quit.
bool PlayAgain(Game& game) {
  Door& door = game.door;
  PrintLine(door);
  PrintColouredLine(door, kYellow,
                    "                                 Not this time....");
  PrintPieces(door, kPlayAgainChoices);
  PrintEmptyLines(door, 2);
  for (;;) {
    PrintPieces(door, {{kWhite, "                      ["},
                       {kCyan, TrimLeft(door.minutesShown) + " " +
                                   " Min Remaining - Your Whim ?"},
                       {kWhite, "] "}});
    std::string answer = UpperCase(ReadLine(door));
    if (answer == "P") return true;
    if (answer == "Q") return false;
  }
}

}  // namespace

BoxSectionNext CrackBoxScreen(Game& game, long number, const BoxRecord& box) {
  // The limit path reports on the box last attempted.
  game.boxes.lastBoxNumber = number;
  game.boxes.lastBox = box;
  for (;;) {
    if (!BeginAttempt(game, number, box)) {
      AttemptLimitReached(game);
      return BoxSectionNext::kMainMenu;
    }
    ShowBoxToCrack(game, number, box);
    ReadGuess(game);
    if (game.boxes.lastNumber == NumericValue(box.combination)) {
      CrackSucceeded(game, number, box);
      return BoxSectionNext::kBoxMenu;
    }
    if (!PlayAgain(game)) {
      CrackAbandoned(game, number, box);
      return BoxSectionNext::kBoxMenu;
    }
  }
}

}  // namespace tresk
