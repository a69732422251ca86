/*
 * Puts up the screens for a box the caller may not crack. Both screens end in a pause, while the
 * opened-box notice only prints, so a longer screen can carry it too.
 */
#include "boxes/box_refusals.h"

#include "boxes/box_banner.h"
#include "door/colour_names.h"
#include "door/output.h"

namespace tresk {

void ShowOwnBoxRefusal(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 3);
  BoxSectionBanner(door);
  PrintEmptyLines(door, 3);
  PrintBoxAlert(door, 16, "You can't crack your own Safety Deposit Box!");
  PrintEmptyLines(door, 5);
  PressEnterPause(door);
}

void PrintBoxOpenedNotice(Door& door) {
  BoxSectionBanner(door);
  PrintLine(door);
  PrintColoured(door, kYellow,
                "                          >> BOX HAS BEEN OPENED ! <<");
}

void ShowBoxOpenedScreen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintBoxOpenedNotice(door);
  // The notice leaves its line open, so the first line end here closes it.
  PrintEmptyLines(door, 3);
  PressEnterPause(door);
}

}  // namespace tresk
