#ifndef TRESK_BOXES_BOX_NEWS_H_
#define TRESK_BOXES_BOX_NEWS_H_

// The box section's news entries: a crack, and a failure (a quit after a
// miss, or the attempt limit).

#include "door/door.h"
#include "formats/box_record.h"
#include "formats/news_entry.h"

namespace tresk {

// Box `number` cracked by the caller today.
NewsEntry BoxCrackedEntry(Door& door, long number);

// The caller failed to crack box `number`, whose record is `box`.
NewsEntry BoxFailedEntry(Door& door, long number, const BoxRecord& box);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_NEWS_H_
