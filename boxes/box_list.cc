#include "boxes/box_list.h"

#include "boxes/box_banner.h"
#include "door/colour_names.h"
#include "door/output.h"
#include "formats/box_file.h"
#include "formats/text.h"

namespace tresk {

namespace {

// Each box takes five lines; the pause comes once a page holds four.
constexpr int kLinesPerBox = 5;
constexpr int kLinesPerPage = 18;

void PrintListedBox(Door& door, long number, const BoxRecord& box) {
  PrintPieces(door, {{kYellow, "Box Number..: "},
                     {kBlue, "["},
                     {kWhite, NumberText(number)},
                     {kBlue, "]"}});
  if (box.IsOpened()) PrintColoured(door, kWhite, " This Box has been OPENED!");
  PrintLine(door);
  PrintPieces(door, {{kWhite, "Owner.......: "}, {kCyan, box.owner}});
  PrintLine(door);
  PrintPieces(door, {{kRed, "Calling From: "}, {kCyan, box.callingFrom}});
  PrintLine(door);
  PrintPieces(door, {{kYellow, "Box Contains: "}, {kCyan, box.contents}});
  PrintLine(door);
  PrintBoxRule(door);
  PrintLine(door);
}

}  // namespace

void ShowBoxList(Door& door) {
  NewScreen(door, StatusLine::kMain);
  BoxFile file(door.node.files, door.node.Path("BOX.DAT"));
  if (!file.exists()) {
    ShowNoBoxesScreen(door);
    return;
  }
  // Read in blocks, with no lock held while the caller sits at a paging
  // prompt, so other nodes can rent and crack meanwhile. The list holds the
  // boxes there were when it began.
  long count = file.boxCount();
  file.ForEachBox(1, [&door, count](long number, const BoxRecord& box) {
    if (number > count) return false;
    door.output.pageLineCount += kLinesPerBox;
    PrintListedBox(door, number, box);
    if (door.output.pageLineCount >= kLinesPerPage) MorePause(door);
    return true;
  });
  PressEnterPause(door);
  door.output.pageLineCount = 0;
}

void ShowNoBoxesScreen(Door& door) {
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  BoxSectionBanner(door);
  PrintEmptyLines(door, 3);
  PrintBoxAlert(door, 21, "No Safety Deposit Box in Tresk...");
  PrintEmptyLines(door, 3);
  PressEnterPause(door);
}

}  // namespace tresk
