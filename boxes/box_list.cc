#include "boxes/box_list.h"

#include "boxes/box_banner.h"
#include "common/box_file.h"
#include "common/text.h"
#include "door/output.h"

namespace tresk {

namespace {

// Each box takes five lines; the pause comes once a page holds four.
constexpr int kLinesPerBox = 5;
constexpr int kLinesPerPage = 18;

void PrintListedBox(Door& door, long number, const BoxRecord& box) {
  PrintColoured(door, DoorColour::kYellow, "Box Number..: ");
  PrintColoured(door, DoorColour::kBrightBlue, "[");
  PrintColoured(door, DoorColour::kBrightWhite, NumberText(number));
  PrintColoured(door, DoorColour::kBrightBlue, "]");
  if (box.IsOpened()) {
    PrintColoured(door, DoorColour::kBrightWhite, " This Box has been OPENED!");
  }
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite, "Owner.......: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.owner);
  PrintLine(door);
  PrintColoured(door, DoorColour::kBrightRed, "Calling From: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.callingFrom);
  PrintLine(door);
  PrintColoured(door, DoorColour::kYellow, "Box Contains: ");
  PrintColoured(door, DoorColour::kBrightCyan, box.contents);
  PrintLine(door);
  PrintBoxRule(door);
  PrintLine(door);
}

}  // namespace

void ShowBoxList(Door& door) {
  NewScreen(door, StatusLine::kMain);
  BoxFile file(door.Path("BOX.DAT"));
  if (!file.exists()) {
    ShowNoBoxesScreen(door);
    return;
  }
  // Read in blocks, with no lock held while the caller sits at a paging
  // prompt, so other nodes can rent and crack meanwhile.
  file.ForEachBox(1, [&door](long number, const BoxRecord& box) {
    door.pageLineCount += kLinesPerBox;
    PrintListedBox(door, number, box);
    if (door.pageLineCount >= kLinesPerPage) MorePause(door);
    return true;
  });
  PressEnterPause(door);
  door.pageLineCount = 0;
}

void ShowNoBoxesScreen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  PrintLine(door);
  BoxSectionBanner(door);
  for (int i = 0; i < 3; ++i) PrintLine(door);
  PrintColoured(door, DoorColour::kBrightWhite, Repeat(" ", 21));
  PrintColoured(door, DoorColour::kWhiteOnRed,
                "No Safety Deposit Box in Tresk...");
  for (int i = 0; i < 3; ++i) PrintLine(door);
  PressEnterPause(door);
}

}  // namespace tresk
