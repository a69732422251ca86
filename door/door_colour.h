#ifndef TRESK_DOOR_DOOR_COLOUR_H_
#define TRESK_DOOR_DOOR_COLOUR_H_

#include <array>
#include <string>

namespace tresk {

// The colours in which the game writes.
enum class DoorColour {
  kBrightBlue,
  kBrightGreen,
  kBrightCyan,
  kBrightRed,
  kYellow,
  kBrightWhite,
  kWhiteOnRed,
  kWhiteOnBlue,
};
inline constexpr int kDoorColourCount = 8;

struct ColourPair {
  int foreground;
  int background;
};

ColourPair LocalColour(DoorColour colour);

// The caller's sequence for each colour: ANSI for graphics mode "G", empty
// texts otherwise.
using ColourTable = std::array<std::string, kDoorColourCount>;
ColourTable FillColourTable(const std::string& graphicsMode);

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_COLOUR_H_
