#include "boxes/box_banner.h"

#include <array>
#include <string>

#include "common/text.h"
#include "door/output.h"

namespace tresk {

namespace {

// Code page 437 box-drawing characters.
constexpr char kLight = '\xC4';       // horizontal
constexpr char kBar = '\xB3';         // vertical
constexpr char kDouble = '\xCD';      // double horizontal
constexpr std::string_view kSingleSides = "\xB3 ";

// `left`, `fill` repeated `width` times, `right`.
std::string Run(std::string_view left, char fill, int width,
                std::string_view right) {
  return std::string(left) + std::string(width, fill) + std::string(right);
}

// A line of the inner frame: a bar and a blank either side of `inner`.
std::string Inner(const std::string& inner) {
  return std::string(kSingleSides) + inner + " " + kBar;
}

std::array<std::string, 9> BannerLines() {
  std::string blank = Inner(Run("\xB3", ' ', 55, "\xB3"));
  std::string plateTop = Inner(Run("\xB3", ' ', 15, "") +
                               Run("\xD5", kDouble, 23, "\xB8") +
                               Run("", ' ', 15, "\xB3"));
  std::string plateBottom = Inner(Run("\xB3", ' ', 15, "") +
                                  Run("\xD4", kDouble, 23, "\xBE") +
                                  Run("", ' ', 15, "\xB3"));
  return {
      Run("\xD5", kDouble, 59, "\xB8"),
      Inner(Run("\xDA", kLight, 55, "\xBF")),
      blank,
      plateTop,
      plateBottom,
      blank,
      Inner(Run("\xC0", kLight, 55, "\xD9")),
      std::string(1, kBar) + Repeat(" ", 18) + "* Safety Deposit Box *" +
          Repeat(" ", 19) + kBar,
      Run("\xC0", kLight, 59, "\xD9"),
  };
}

}  // namespace

void BoxSectionBanner(Door& door) {
  for (const std::string& line : BannerLines()) {
    PrintColoured(door, DoorColour::kBrightWhite, "        ");
    PrintColoured(door, DoorColour::kWhiteOnBlue, line);
    PrintLine(door);
  }
}

void PrintBoxRule(Door& door) {
  PrintColoured(door, DoorColour::kBrightBlue, std::string(78, kLight));
}

}  // namespace tresk
