#include "boxes/box_banner.h"

#include <array>
#include <string>
#include <string_view>

#include "door/output.h"

namespace tresk {

namespace {

// Code page 437 box-drawing characters.
constexpr char kLight = '\xC4';   // single horizontal
constexpr char kDouble = '\xCD';  // double horizontal

// `left`, `fill` repeated `width` times, `right`.
std::string Run(std::string_view left, char fill, int width,
                std::string_view right) {
  return std::string(left) + std::string(width, fill) + std::string(right);
}

// A line inside the outer frame: its bar and a blank either side.
std::string Framed(const std::string& inner) {
  return "\xB3 " + inner + " \xB3";
}

// The small plate in the middle: `left` and `right` are its corners.
std::string Plate(std::string_view left, std::string_view right) {
  return Framed(Run("\xB3", ' ', 15, "") + Run(left, kDouble, 23, right) +
                Run("", ' ', 15, "\xB3"));
}

std::array<std::string, 9> BannerLines() {
  std::string blank = Framed(Run("\xB3", ' ', 55, "\xB3"));
  return {
      Run("\xD5", kDouble, 59, "\xB8"),
      Framed(Run("\xDA", kLight, 55, "\xBF")),
      blank,
      Plate("\xD5", "\xB8"),
      Plate("\xD4", "\xBE"),
      blank,
      Framed(Run("\xC0", kLight, 55, "\xD9")),
      Run("\xB3", ' ', 18, "* Safety Deposit Box *") + Run("", ' ', 19, "\xB3"),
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
