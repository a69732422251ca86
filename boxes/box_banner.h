#ifndef TRESK_BOXES_BOX_BANNER_H_
#define TRESK_BOXES_BOX_BANNER_H_

// Pieces that the box section's screens share.

#include <string_view>

#include "door/door.h"

namespace tresk {

// The framed "* Safety Deposit Box *" plate, nine lines from the current
// line on.
void BoxSectionBanner(Door& door);

// 78 horizontal rule characters in bright blue, without a line end.
void PrintBoxRule(Door& door);

// "Box Number..: [n]" as the crack screens show it, and the line end.
void PrintBoxNumber(Door& door, long number);

// `text` in white on red, `indent` blanks in, without a line end: how the
// section tells a caller that something cannot be done.
void PrintBoxAlert(Door& door, int indent, std::string_view text);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_BANNER_H_
