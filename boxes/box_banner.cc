/*
 * Draws the pieces that the box section's screens share, sent to the door from the current line
 * on. The functions keep nothing between calls and do not use one another, so a screen is built by
 * calling them from top to bottom.
 */
#include "boxes/box_banner.h"

#include "door/colour_names.h"
#include "door/output.h"
#include "formats/text.h"
#include "platform/cp437.h"

namespace tresk {

namespace {

// Kept as UTF-8 and converted at printing. Every row needs the same width in characters, not
// bytes, or the right edge breaks.
constexpr const char* kBannerLines[] = {
    "╒═══════════════════════════════════════════════════════════╕",
    "│ ┌───────────────────────────────────────────────────────┐ │",
    "│ │                                                       │ │",
    "│ │               ╒═══════════════════════╕               │ │",
    "│ │               ╘═══════════════════════╛               │ │",
    "│ │                                                       │ │",
    "│ └───────────────────────────────────────────────────────┘ │",
    "│                  * Safety Deposit Box *                   │",
    "└───────────────────────────────────────────────────────────┘",
};

}  // namespace

void BoxSectionBanner(Door& door) {
  for (const char* line : kBannerLines) {
    // The indent is a separate piece so that the blue background starts at the frame.
    PrintColoured(door, kWhite, "        ");
    PrintColouredLine(door, kWhiteOnBlue, Cp437FromUtf8(line));
  }
}

void PrintBoxRule(Door& door) {
  PrintColoured(door, kBlue, Glyphs(glyph::kHorizontal, 78));
}

void PrintBoxNumber(Door& door, long number) {
  PrintPieces(door, {{kGreen, "Box Number..: "},
                     {kWhite, "["},
                     {kYellow, NumberText(number)},
                     {kWhite, "]"}});
  PrintLine(door);
}

void PrintBoxAlert(Door& door, int indent, std::string_view text) {
  PrintPieces(door, {{kWhite, Repeat(" ", indent)}, {kWhiteOnRed, text}});
}

}  // namespace tresk
