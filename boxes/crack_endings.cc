#include "boxes/crack_endings.h"

#include "boxes/box_banner.h"
#include "boxes/box_news.h"
#include "boxes/box_refusals.h"
#include "door/colour_names.h"
#include "door/exits.h"
#include "door/news.h"
#include "door/output.h"
#include "formats/box_file.h"
#include "platform/dos_error.h"

namespace tresk {

namespace {

void Publish(BoxCall& call, const NewsEntry& entry) {
  call.boxEntry = entry;
  AppendNewsEntry(call.door, entry);
  call.boxNewsPending = false;
}

// The box as it was before the crack.
void ShowOpenedBox(Door& door, long number, const BoxRecord& box) {
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.output.pageLineCount = 0;
  PrintBoxNumber(door, number);
  PrintPieces(door, {{kCyan, "Owner.......: "}, {kCyan, box.owner}});
  PrintLine(door);
  PrintPieces(door, {{kYellow, "Box Contains: "}, {kCyan, box.contents}});
  PrintEmptyLines(door, 2);
  PrintBoxOpenedNotice(door);
  PrintLine(door);
  PrintColoured(
      door, kWhite,
      "               Please Wait While I Fire the Security Guard...");
  PrintEmptyLines(door, 3);
}

}  // namespace

void CrackSucceeded(BoxCall& call, long number, const BoxRecord& box) {
  Door& door = call.door;
  // The record is read again under the file's lock: another node may have
  // cracked it, or the sysop deleted it, since the caller chose it.
  bool cracked = BoxFile(door.node.files, door.node.Path("BOX.DAT"))
                     .CrackBox(number, [&door](const BoxRecord& now) {
                       return CrackedBox(now, door.caller.callerName,
                                         door.caller.callerLocation);
                     });
  if (!cracked) {
    ShowBoxOpenedScreen(door);
    return;
  }
  // The news goes out with the record, before the screen, so that a call
  // lost while the screen is sent leaves no crack unreported. News that
  // cannot be written ends the call, but only once the caller has seen what
  // the saved crack won; an exit that comes first still logs the failure.
  try {
    Publish(call, BoxCrackedEntry(door, number));
  } catch (const DosError& error) {
    door.heldError = error;
  }
  ShowOpenedBox(door, number, box);
  if (door.heldError) {
    DosError failure = *door.heldError;
    door.heldError.reset();
    FlushOutput(door);
    ErrorExit(door, failure);
  }
  PressEnterPause(door);
}

void CrackAbandoned(BoxCall& call, long number, const BoxRecord& box) {
  call.boxNewsPending = true;
  call.boxEntry = BoxFailedEntry(call.door, number, box);
}

void AttemptLimitReached(BoxCall& call) {
  Door& door = call.door;
  if (call.lastBoxNumber > 0) {
    Publish(call, BoxFailedEntry(door, call.lastBoxNumber, call.lastBox));
  }
  NewScreen(door, StatusLine::kMain);
  PrintLine(door);
  door.output.pageLineCount = 0;
  BoxSectionBanner(door);
  PrintEmptyLines(door, 2);
  PrintBoxAlert(door, 17, "You have reached the limit of attempts....");
  PrintEmptyLines(door, 3);
  call.limitReached = true;
  PressEnterPause(door);
}

}  // namespace tresk
