/*
 * Runs the guessing at one box: count the attempt, show the box, read four digits, compare, and
 * after a miss ask whether to go on. The attempt count, the limit and the last guess live in
 * BoxCall, so they outlast this screen. Each way out of the loop passes through one function of
 * crack_endings, and the returned BoxSectionNext tells the menu loop whether to continue.
 */
#include "boxes/crack_box.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/crack_endings.h"
#include "boxes/digit_entry.h"
#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/text.h"

namespace tresk {

namespace {

// Counts the attempt; false when it is one more than the call allows.
bool BeginAttempt(BoxCall& call, long number, const BoxRecord& box) {
  Door& door = call.door;
  // Both fields are filled before NewScreen asks for the kBox status line, so that line can show
  // this box.
  door.sysop.statusBoxNumber = number;
  door.sysop.statusBoxCombination = box.combination;
  NewScreen(door, StatusLine::kBox);
  ++call.attemptsUsed;
  // With a limit of 3, the third attempt gives 3 <= 3 and goes ahead; the next call raises the
  // count to 4 and is refused.
  return call.attemptsUsed <= call.attemptLimit;
}

void ShowBoxToCrack(BoxCall& call, long number, const BoxRecord& box) {
  Door& door = call.door;
  PrintLine(door);
  PrintBoxRule(door);
  PrintLine(door);
  PrintBoxNumber(door, number);
  PrintPieces(door, {{kYellow, "Owner.......: "}, {kCyan, box.owner}});
  PrintLine(door);
  PrintPieces(door, {{kCyan, "Box Contains: "}, {kWhite, box.contents}});
  PrintLine(door);
  PrintPieces(door, {{kCyan, "Max Attempts: "},
                     {kCyan, NumberText(call.attemptLimit)}});
  PrintLine(door);
  PrintPieces(door, {{kYellow, "Attempt.....: "},
                     {kWhite, "[" + std::to_string(call.attemptsUsed) + "]  "},
                     {kYellow, "Your Last Number was: "},
                     {kWhite, NumberText(call.lastNumber)}});
  PrintLine(door);
  PrintBoxRule(door);
  PrintEmptyLines(door, 2);
}

// Reads the four digits of a guess and records its value as lastNumber.
void ReadGuess(BoxCall& call) {
  Door& door = call.door;
  // ShowBoxToCrack has already shown the previous guess by now; the value stays 0 until all four
  // digits are in.
  call.lastNumber = 0;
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
  // ReadOneDigit returns only '0' to '9', so the conversion cannot fail. Leading zeros vanish:
  // "0042" becomes 42, which is why the combination is compared as a number too.
  call.lastNumber = std::stoll(digits);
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
bool PlayAgain(BoxCall& call) {
  Door& door = call.door;
  PrintLine(door);
  PrintColouredLine(door, kYellow,
                    "                                 Not this time....");
  PrintPieces(door, kPlayAgainChoices);
  PrintEmptyLines(door, 2);
  for (;;) {
    PrintPieces(door, {{kWhite, "                      ["},
                       {kCyan, TrimLeft(door.sysop.minutesShown) + " " +
                                   " Min Remaining - Your Whim ?"},
                       {kWhite, "] "}});
    std::string answer = UpperCase(ReadLine(door));
    if (answer == "P") return true;
    if (answer == "Q") return false;
  }
}

}  // namespace

BoxSectionNext CrackBoxScreen(BoxCall& call, long number,
                              const BoxRecord& box) {
  // The limit path reports on the box last attempted.
  call.lastBoxNumber = number;
  call.lastBox = box;
  for (;;) {
    if (!BeginAttempt(call, number, box)) {
      AttemptLimitReached(call);
      return BoxSectionNext::kMainMenu;
    }
    ShowBoxToCrack(call, number, box);
    ReadGuess(call);
    if (call.lastNumber == NumericValue(box.combination)) {
      CrackSucceeded(call, number, box);
      return BoxSectionNext::kBoxMenu;
    }
    // The question comes even after the last allowed miss: Q then leaves a pending failure entry,
    // while P meets the limit in BeginAttempt.
    if (!PlayAgain(call)) {
      CrackAbandoned(call, number, box);
      return BoxSectionNext::kBoxMenu;
    }
  }
}

}  // namespace tresk
