#ifndef TRESK_BOXES_BOX_BANNER_H_
#define TRESK_BOXES_BOX_BANNER_H_

// Pieces that the box section's screens share.

#include "door/door.h"

namespace tresk {

// The framed "* Safety Deposit Box *" plate, nine lines from the current
// line on.
void BoxSectionBanner(Door& door);

// 78 horizontal rule characters in bright blue, without a line end.
void PrintBoxRule(Door& door);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_BANNER_H_
