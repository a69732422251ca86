#include "boxes/box_news.h"

#include <string>

#include "formats/text.h"

namespace tresk {

namespace {

// Both forms open with the caller and where the caller calls from.
NewsEntry EntryForCaller(const CallerSession& caller) {
  NewsEntry entry;
  // Only the name is trimmed and upper-cased: " jo smith " gives "JO SMITH From: ", then the
  // location as it stands.
  entry.Set(1, UpperCase(Trim(caller.callerName)) +
                   " From: " + caller.callerLocation);
  return entry;
}

}  // namespace

NewsEntry BoxCrackedEntry(Door& door, long number) {
  NewsEntry entry = EntryForCaller(door.caller);
  entry.Set(2, "Cracked Safety Deposit Box Number: " + NumberText(number));
  entry.Set(3, "On: " + door.time.clock.DateText());
  entry.Set(4, " ");
  entry.Set(5, "Anyone need a out of work Security Guard?");
  return entry;
}

NewsEntry BoxFailedEntry(Door& door, long number, const BoxRecord& box) {
  NewsEntry entry = EntryForCaller(door.caller);
  entry.Set(2,
            "Failed to Crack Safety Deposit Box Number: " + NumberText(number));
  entry.Set(3, "Box Owner: " + UpperCase(Trim(box.owner)));
  entry.Set(4, door.time.clock.DateText());
  entry.Set(5, "The Security Guard will keep his job one more day... ");
  return entry;
}

}  // namespace tresk
