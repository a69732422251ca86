#include "game/door_picture.h"

#include "door/output.h"
#include "game/screen_text.h"

namespace tresk {

namespace {

constexpr const char* kDoorLines[] = {
    "┌────┬─────┬─────────────────────┬───┬──────┐",
    "├────┴─┬───┴───╔══════════════╗──┴───┴──┬───┤",
    "├──┬───┴──┬────║      THE     ║────┬────┴───┤",
    "├──┴──┬───┴────║     TRESK    ║──┬─┴────┬───┤",
    "├─────┴───┬────║ Version  4.0 ║──┴──┬───┴───┤",
    "├───┬────┬┴────║              ║─────┴┬──────┤",
    "├───┴─┬──┴─┬───║            ° ║──┬───┴──┬───┤",
    "├──┬──┴─┬──┴───║            ║ ║──┴─┬────┴───┤",
    "├──┴─┬──┴──┬───║              ║───┬┴────┬───┤",
    "├────┴─┬───┴┬──║              ║───┴─┬───┴───┤",
    "├──┬───┴─┬──┴──║              ║─────┴──┬────┤",
    "├──┴──┬──┴──┬──║              ║─────┬──┴────┤",
    "├──┬──┴──┬──┴┬─╚══════════════╝─┬───┴──┬────┤",
    "└──┴─────┴───┴──────────────────┴──────┴────┘",
};

}  // namespace

void DrawDoorPicture(Door& door) {
  for (const char* line : kDoorLines) {
    PrintColoured(door, DoorColour::kBrightWhite, std::string(16, ' '));
    PrintColoured(door, DoorColour::kWhiteOnBlue, Cp437FromUtf8(line));
    PrintLine(door);
  }
}

}  // namespace tresk
