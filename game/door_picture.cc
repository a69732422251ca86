/*
 * Prints the picture of the Tresk's door row by row from a fixed table. The rows are kept as UTF-8
 * and converted to code page 437 only when they are printed.
 */
#include "game/door_picture.h"

#include "door/colour_names.h"
#include "door/output.h"
#include "platform/cp437.h"

namespace tresk {

namespace {

// Box characters take several bytes each here, so a row's width must be counted in characters, not
// bytes.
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
    // The indent is printed on its own in white, so that the blue background starts at the door's
    // edge.
    PrintColoured(door, kWhite, std::string(16, ' '));
    PrintColouredLine(door, kWhiteOnBlue, Cp437FromUtf8(line));
  }
}

}  // namespace tresk
