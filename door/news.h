#ifndef TRESK_DOOR_NEWS_H_
#define TRESK_DOOR_NEWS_H_

// The board's news files, where the game publishes its entries.

#include "door/door.h"
#include "formats/news_entry.h"

namespace tresk {

// Appends `entry` to both news files (nothing in a local test run).
void AppendNewsEntry(Door& door, const NewsEntry& entry);

}  // namespace tresk

#endif  // TRESK_DOOR_NEWS_H_
