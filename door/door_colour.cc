/*
 * Gives each door colour its screen pair and its ANSI sequence, both taken from one table indexed
 * by the enum's value.
 */
#include "door/door_colour.h"

namespace tresk {

namespace {

struct ColourEntry {
  ColourPair local;
  const char* ansi;
};

// Rows must stay in the order of DoorColour, since the enumerator's number picks the row.
constexpr ColourEntry kColours[kDoorColourCount] = {
    {{9, 0}, "\x1b[1;34;40m"},  {{10, 0}, "\x1b[1;32;40m"},
    {{11, 0}, "\x1b[1;36;40m"}, {{12, 0}, "\x1b[1;31;40m"},
    {{14, 0}, "\x1b[1;33;40m"}, {{15, 0}, "\x1b[1;37;40m"},
    {{15, 4}, "\x1b[1;37;41m"}, {{15, 1}, "\x1b[1;37;44m"},
};

}  // namespace

ColourPair LocalColour(DoorColour colour) {
  return kColours[static_cast<int>(colour)].local;
}

ColourTable FillColourTable(const std::string& graphicsMode) {
  ColourTable table;
  // The match is exact; for another mode the table keeps its empty strings.
  if (graphicsMode == "G") {
    for (int i = 0; i < kDoorColourCount; ++i) table[i] = kColours[i].ansi;
  }
  return table;
}

}  // namespace tresk
