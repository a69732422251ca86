#ifndef TRESK_GAME_SCREEN_TEXT_H_
#define TRESK_GAME_SCREEN_TEXT_H_

// Small pieces the game's screens are made of: coloured pieces on one line,
// empty lines, and box-drawing art kept readable in the source.

#include <initializer_list>
#include <string>
#include <string_view>

#include "door/door.h"

namespace tresk {

struct Piece {
  DoorColour colour;
  std::string_view text;
};

// Prints each piece in its colour without ending the line.
void PrintPieces(Door& door, std::initializer_list<Piece> pieces);

// `count` empty lines.
void PrintEmptyLines(Door& door, int count);

// The code page 437 bytes of `utf8`, text written in the source as the
// glyphs a PC shows. Every character must have a glyph in code page 437.
std::string Cp437FromUtf8(std::string_view utf8);

// `count` copies of the cp437 glyph `byte`.
inline std::string Glyphs(char byte, int count) {
  return std::string(static_cast<size_t>(count), byte);
}

namespace glyph {
inline constexpr char kHorizontal = '\xC4';        // light horizontal
inline constexpr char kDoubleHorizontal = '\xCD';  // double horizontal
}  // namespace glyph

}  // namespace tresk

#endif  // TRESK_GAME_SCREEN_TEXT_H_
