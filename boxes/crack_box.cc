#include "boxes/crack_box.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/crack_endings.h"
#include "boxes/digit_entry.h"
#include "common/text.h"
#include "door/input.h"
#include "door/output.h"

namespace tresk {

namespace {

// Counts the attempt; false when it is one more than the call allows.
bool BeginAttempt(Game& game, long number, const BoxRecord& box) {
  Door& door = game.door;
  door.statusBoxNumber = static_cast<int>(number);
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
  PrintColoured(door, DoorColour::kBrightGreen, "Box Number..: ");
  PrintColoured(door, DoorColour::kBrightWhite, "[");
  PrintColoured(door, DoorColour::kYellow, NumberText(number));
  PrintColoured(door, DoorColour::kBrightWhite, "]");
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow, "Owner.......: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.owner);
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightCyan, "Box Contains: ");
  PrintColoured(door, DoorColour::kBrightWhite, box.contents);
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightCyan, "Max Attempts: ");
  PrintColoured(door, DoorColour::kBrightCyan,
                NumberText(game.state.boxAttemptLimit));
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow, "Attempt.....: ");
  PrintColoured(door, DoorColour::kBrightWhite,
                "[" + std::to_string(game.boxes.attemptsUsed) + "]  ");
  PrintColoured(door, DoorColour::kYellow, "Your Last Number was: ");
  PrintColoured(door, DoorColour::kBrightWhite,
                NumberText(game.boxes.lastNumber));
  PrintLine(door);
  PrintBoxRule(door);
  PrintLine(door);
  PrintLine(door);
}

// Reads the four digits of a guess and records its value as lastNumber.
void ReadGuess(Game& game) {
  Door& door = game.door;
  game.boxes.lastNumber = 0;
  PrintColoured(door, DoorColour::kBrightWhite,
                "Enter Combination Number 4 Digets.");
  PrintLine(door);
  PrintLine(door);
  std::string digits;
  for (char k = '1'; k <= '4'; ++k) {
    digits += ReadOneDigit(door, [&door, k] {
      PrintColoured(door, DoorColour::kYellow, "Number must be 0 thru 9..");
      PrintColoured(door, DoorColour::kBrightBlue, "[");
      PrintColoured(door, DoorColour::kBrightWhite, std::string(1, k));
      PrintColoured(door, DoorColour::kBrightBlue, "]");
      PrintColoured(door, DoorColour::kBrightWhite, "...: ");
    });
  }
  PrintBoxRule(door);
  PrintLine(door);
  game.boxes.lastNumber = std::stoll(digits);
}

// "Not this time....": true when the caller plays again, false to quit.
bool PlayAgain(Game& game) {
  Door& door = game.door;
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow,
                "                                 Not this time....");
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightBlue, "                       [");
  PrintColoured(door, DoorColour::kBrightWhite, "P");
  PrintColoured(door, DoorColour::kBrightBlue, "]");
  PrintColoured(door, DoorColour::kBrightCyan, " - Play Again");
  PrintColoured(door, DoorColour::kBrightBlue, "   [");
  PrintColoured(door, DoorColour::kBrightWhite, "Q");
  PrintColoured(door, DoorColour::kBrightBlue, "]");
  PrintColoured(door, DoorColour::kBrightCyan, " - Quit");
  PrintLine(door);
  PrintLine(door);
  for (;;) {
    PrintColoured(door, DoorColour::kBrightWhite, "                      [");
    PrintColoured(door, DoorColour::kBrightCyan,
                  TrimLeft(door.minutesShown) + " " +
                      " Min Remaining - Your Whim ?");
    PrintColoured(door, DoorColour::kBrightWhite, "] ");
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
