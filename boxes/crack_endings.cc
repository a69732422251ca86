#include "boxes/crack_endings.h"

#include "boxes/box_banner.h"
#include "boxes/box_news.h"
#include "boxes/box_refusals.h"
#include "common/box_file.h"
#include "common/text.h"
#include "door/output.h"

namespace tresk {

namespace {

void Publish(Game& game, const NewsEntry& entry) {
  game.boxes.boxEntry = entry;
  AppendNewsEntry(game.door, entry);
  game.boxes.boxNewsPending = false;
}

// The box as it was before the crack.
void ShowOpenedBox(Door& door, long number, const BoxRecord& box) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.pageLineCount = 0;
  PrintColoured(door, DoorColour::kBrightGreen, "Box Number..: ");
  PrintColoured(door, DoorColour::kBrightWhite, "[");
  PrintColoured(door, DoorColour::kYellow, NumberText(number));
  PrintColoured(door, DoorColour::kBrightWhite, "]");
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightCyan, "Owner.......: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.owner);
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow, "Box Contains: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.contents);
  PrintLine(door);
  PrintLine(door);
  BoxSectionBanner(door);
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow,
                "                          >> BOX HAS BEEN OPENED ! <<");
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite,
                "               Please Wait While I Fire the Security Guard...");
  for (int i = 0; i < 3; ++i) PrintLine(door);
}

}  // namespace

void CrackSucceeded(Game& game, long number, const BoxRecord& box) {
  Door& door = game.door;
  // The record is read again under the file's lock: another node may have
  // cracked it, or the sysop deleted it, since the caller chose it.
  bool cracked = BoxFile(door.Path("BOX.DAT"))
                     .CrackBox(number, [&door](const BoxRecord& now) {
                       return CrackedBox(now, door.session.callerName,
                                         door.session.callerLocation);
                     });
  if (!cracked) {
    ShowBoxOpenedScreen(door);
    return;
  }
  // The news goes out with the record, before the screen, so that a call
  // lost while the screen is sent leaves no crack unreported.
  Publish(game, BoxCrackedEntry(door, number));
  ShowOpenedBox(door, number, box);
  PressEnterPause(door);
}

void CrackAbandoned(Game& game, long number, const BoxRecord& box) {
  game.boxes.boxNewsPending = true;
  game.boxes.boxEntry = BoxFailedEntry(game.door, number, box);
}

void AttemptLimitReached(Game& game) {
  Door& door = game.door;
  if (game.boxes.lastBoxNumber > 0) {
    Publish(game,
            BoxFailedEntry(door, game.boxes.lastBoxNumber, game.boxes.lastBox));
  }
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.pageLineCount = 0;
  BoxSectionBanner(door);
  PrintLine(door);
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite, Repeat(" ", 17));
  PrintColoured(door, DoorColour::kWhiteOnRed,
                "You have reached the limit of attempts....");
  for (int i = 0; i < 3; ++i) PrintLine(door);
  game.boxes.limitReached = true;
  PressEnterPause(door);
}

}  // namespace tresk
