#ifndef TRESK_DOOR_COLOUR_NAMES_H_
#define TRESK_DOOR_COLOUR_NAMES_H_

// Short names of the door's colours, for screens written as tables of
// coloured pieces. Only screen code includes this.

#include "door/door_colour.h"

namespace tresk {

inline constexpr DoorColour kBlue = DoorColour::kBrightBlue;
inline constexpr DoorColour kGreen = DoorColour::kBrightGreen;
inline constexpr DoorColour kCyan = DoorColour::kBrightCyan;
inline constexpr DoorColour kRed = DoorColour::kBrightRed;
inline constexpr DoorColour kYellow = DoorColour::kYellow;
inline constexpr DoorColour kWhite = DoorColour::kBrightWhite;
inline constexpr DoorColour kWhiteOnRed = DoorColour::kWhiteOnRed;
inline constexpr DoorColour kWhiteOnBlue = DoorColour::kWhiteOnBlue;

}  // namespace tresk

#endif  // TRESK_DOOR_COLOUR_NAMES_H_
