#include "boxes/box_choice.h"

#include <cmath>
#include <string>

#include "boxes/box_banner.h"
#include "boxes/box_list.h"
#include "boxes/box_refusals.h"
#include "boxes/crack_endings.h"
#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/box_file.h"
#include "formats/text.h"

namespace tresk {

namespace {

// The box number an answer names: the whole part of its value, so "3x" and
// "3.9" both name box 3. 0 (go back) unless the answer begins with a digit.
double AnsweredBoxNumber(const std::string& answer) {
  if (answer.empty() || answer[0] < '0' || answer[0] > '9') return 0;
  return std::trunc(NumericValue(answer));
}

void ShowInvalidBoxNumber(Door& door) {
  PrintLine(door);
  PrintBoxAlert(door, 25, ">>>> Invalid Box Number <<<<");
  PrintEmptyLines(door, 2);
  PressEnterPause(door);
}

}  // namespace

BoxSectionNext ChooseBoxToCrack(BoxCall& call) {
  Door& door = call.door;
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  BoxFile file(door.node.files, door.node.Path("BOX.DAT"));
  if (!file.exists()) {
    ShowNoBoxesScreen(door);
    return BoxSectionNext::kBoxMenu;
  }
  if (call.limitReached) {
    AttemptLimitReached(call);
    return BoxSectionNext::kMainMenu;
  }
  PrintEmptyLines(door, 2);
  BoxSectionBanner(door);
  PrintLine(door);
  PrintColoured(
      door, kWhite,
      "        Enter the Box Number you wish to crack [Enter=Abort]: ");
  double answer = AnsweredBoxNumber(ReadLine(door));
  if (answer == 0) return BoxSectionNext::kBoxMenu;
  // Compared as a value first: an answer such as 1E30 is no box number.
  if (answer > static_cast<double>(file.boxCount())) {
    ShowInvalidBoxNumber(door);
    return BoxSectionNext::kBoxMenu;
  }
  long number = static_cast<long>(answer);
  BoxRecord box = file.readBox(number);
  if (OwnedBy(box, door.caller.callerName)) {
    ShowOwnBoxRefusal(door);
    return BoxSectionNext::kBoxMenu;
  }
  if (box.IsOpened()) {
    ShowBoxOpenedScreen(door);
    return BoxSectionNext::kBoxMenu;
  }
  return CrackBoxScreen(call, number, box);
}

}  // namespace tresk
