#include "boxes/rent_box.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/digit_entry.h"
#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/box_file.h"

namespace tresk {

namespace {

void ShowOneBoxRefusal(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  BoxSectionBanner(door);
  PrintEmptyLines(door, 2);
  PrintColoured(
      door, kWhite,
      "             Sorry you may only open one Safety Deposit Box...");
  PrintEmptyLines(door, 5);
  PressEnterPause(door);
}

std::string ReadItem(Door& door) {
  PrintColouredLine(door, kWhite,
                    "Please Enter the item you wish to place in your box.");
  PrintColouredLine(
      door, kYellow,
      "[---------1---------2---------3---------4---------5----------]");
  PrintColoured(door, kWhite, " ");
  std::string item = ReadLine(door);
  PrintLine(door);
  return item;
}

std::string ReadCombination(Door& door) {
  PrintColouredLine(
      door, kWhite,
      "A four digit Combination lock number is needed for your box.");
  PrintColouredLine(door, kWhite, "Enter them one at a time.");
  std::string digits;
  for (char k = '1'; k <= '4'; ++k) {
    digits += ReadOneDigit(door, [&door, k] {
      const std::string prompt =
          std::string("Number must be 0 thru 9..(") + k + ")...";
      PrintPieces(door, {{kCyan, prompt}, {kWhite, ": "}});
    });
  }
  return digits;
}

}  // namespace

void RentBox(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.output.pageLineCount = 0;
  BoxFile file(door.node.files, door.node.Path("BOX.DAT"));
  file.Create();
  if (file.FindOwnedBox(door.caller.callerName)) {
    ShowOneBoxRefusal(door);
    return;
  }
  // The renting screen goes on below the check's empty line.
  BoxSectionBanner(door);
  door.output.pageLineCount = 0;
  std::string item = ReadItem(door);
  std::string digits = ReadCombination(door);
  // Nothing is written before all four digits are in; the box goes at the
  // end of the file as it stands now, so two nodes renting at once get
  // different numbers. The one-box rule is checked again under the same
  // lock: the caller may have rented on another node meanwhile. The
  // combination is shown only once the box is saved.
  if (!file.AppendBoxUnlessOwned(
          RentedBox(door.caller.callerName, door.caller.callerLocation, item,
                    digits),
          door.caller.callerName)) {
    ShowOneBoxRefusal(door);
    return;
  }
  PrintPieces(
      door, {{kYellow, "Your combination number is.....: "}, {kWhite, digits}});
  PrintLine(door);
  PressEnterPause(door);
}

}  // namespace tresk
