/*
 * Runs the box menu as a loop: a pass draws the menu, reads one line and hands control to the box
 * list, to renting or to cracking. The first two come straight back to the menu, while cracking
 * returns a BoxSectionNext that picks between another pass and leaving. Cracking gets the whole
 * BoxCall because its attempt count and pending news outlast its screen.
 */
#include "boxes/box_section.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/box_choice.h"
#include "boxes/box_list.h"
#include "boxes/rent_box.h"
#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/text.h"

namespace tresk {

namespace {

constexpr Piece kFirstChoices[] = {
    {kBlue, "       ["}, {kWhite, "C"},
    {kBlue, "]"},        {kCyan, "..Crack Box"},
    {kBlue, "  ["},      {kWhite, "Q"},
    {kBlue, "]"},        {kYellow, "..Quit to Menu"},
    {kBlue, "  ["},      {kWhite, "S"},
    {kBlue, "]"},        {kCyan, "..Safety Deposit Box List"},
};
constexpr Piece kSecondChoice[] = {
    {kBlue, "                        ["},
    {kWhite, "O"},
    {kBlue, "]"},
    {kCyan, "..Open Safety Deposit Box"},
};
constexpr Piece kPromptEnd[] = {
    {kCyan, " Min Remaining "},
    {kBlue, "("},
    {kYellow, "Q"},
    {kBlue, ")"},
    {kYellow, "="},
    {kWhite, "Quit"},
    {kYellow, " - Your Whim ?"},
    {kBlue, "]"},
    {kWhite, " "},
};

std::string ShowBoxMenu(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 3);
  BoxSectionBanner(door);
  PrintEmptyLines(door, 2);
  PrintPieces(door, kFirstChoices);
  PrintLine(door);
  PrintPieces(door, kSecondChoice);
  PrintEmptyLines(door, 3);
  PrintPieces(door, {{kBlue, "                 ["},
                     {kWhite, TrimLeft(door.sysop.minutesShown)}});
  PrintPieces(door, kPromptEnd);
  // Upper case lets "q" match "Q" in the caller's comparison.
  return UpperCase(ReadLine(door));
}

}  // namespace

void BoxSection(BoxCall& call) {
  // Lives until BoxSection returns, so it spans every screen opened from the loop.
  CallerActivity in(call.door, "boxes");
  // Every screen of the section comes back to this loop, so a caller may
  // pass through it any number of times without the stack growing.
  for (;;) {
    // An answer that matches no branch, an empty one included, just draws the menu again.
    std::string answer = ShowBoxMenu(call.door);
    if (answer == "Q") return;
    if (answer == "S") {
      ShowBoxList(call.door);
    } else if (answer == "O") {
      RentBox(call.door);
    } else if (answer == "C") {
      if (ChooseBoxToCrack(call) == BoxSectionNext::kMainMenu) return;
    }
  }
}

}  // namespace tresk
