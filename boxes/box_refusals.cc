#include "boxes/box_refusals.h"

#include "boxes/box_banner.h"
#include "common/text.h"
#include "door/output.h"

namespace tresk {

namespace {

void PrintLines(Door& door, int count) {
  for (int i = 0; i < count; ++i) PrintLine(door);
}

}  // namespace

void ShowOwnBoxRefusal(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLines(door, 3);
  BoxSectionBanner(door);
  PrintLines(door, 3);
  PrintColoured(door, DoorColour::kBrightWhite, Repeat(" ", 16));
  PrintColoured(door, DoorColour::kWhiteOnRed,
                "You can't crack your own Safety Deposit Box!");
  PrintLines(door, 5);
  PressEnterPause(door);
}

void ShowBoxOpenedScreen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLines(door, 2);
  BoxSectionBanner(door);
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow,
                "                          >> BOX HAS BEEN OPENED ! <<");
  PrintLines(door, 3);
  PressEnterPause(door);
}

}  // namespace tresk
