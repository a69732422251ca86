#include "boxes/rent_box.h"

#include <string>

#include "boxes/box_banner.h"
#include "boxes/digit_entry.h"
#include "common/box_file.h"
#include "common/text.h"
#include "door/input.h"
#include "door/output.h"

namespace tresk {

namespace {

void ShowOneBoxRefusal(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  PrintLine(door);
  BoxSectionBanner(door);
  PrintLine(door);
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite,
                "             Sorry you may only open one Safety Deposit Box...");
  for (int i = 0; i < 5; ++i) PrintLine(door);
  PressEnterPause(door);
}

std::string ReadItem(Door& door) {
  PrintColoured(door, DoorColour::kBrightWhite,
                "Please Enter the item you wish to place in your box.");
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow,
                "[---------1---------2---------3---------4---------5----------]");
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite, " ");
  std::string item = ReadLine(door);
  PrintLine(door);
  return item;
}

std::string ReadCombination(Door& door) {
  PrintColoured(door, DoorColour::kBrightWhite,
                "A four digit Combination lock number is needed for your box.");
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite, "Enter them one at a time.");
  PrintLine(door);
  std::string digits;
  for (char k = '1'; k <= '4'; ++k) {
    digits += ReadOneDigit(door, [&door, k] {
      PrintColoured(door, DoorColour::kBrightCyan,
                    std::string("Number must be 0 thru 9..(") + k + ")...");
      PrintColoured(door, DoorColour::kBrightWhite, ": ");
    });
  }
  return digits;
}

}  // namespace

void RentBox(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.pageLineCount = 0;
  BoxFile file(door.Path("BOX.DAT"));
  file.Create();
  if (file.FindOwnedBox(door.session.callerName)) {
    ShowOneBoxRefusal(door);
    return;
  }
  // The renting screen goes on below the check's empty line.
  BoxSectionBanner(door);
  door.pageLineCount = 0;
  std::string item = ReadItem(door);
  std::string digits = ReadCombination(door);
  PrintColoured(door, DoorColour::kYellow, "Your combination number is.....: ");
  PrintColoured(door, DoorColour::kBrightWhite, digits);
  PrintLine(door);
  // Nothing is written before all four digits are in; the box goes at the
  // end of the file as it stands now, so two nodes renting at once get
  // different numbers.
  file.AppendBox(RentedBox(door.session.callerName, door.session.callerLocation,
                           item, digits));
  PressEnterPause(door);
}

}  // namespace tresk
