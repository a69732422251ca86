#include "game/screen_text.h"

#include <optional>

#include "door/output.h"
#include "platform/cp437.h"

namespace tresk {

void PrintPieces(Door& door, std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) {
    PrintColoured(door, piece.colour, piece.text);
  }
}

void PrintEmptyLines(Door& door, int count) {
  for (int i = 0; i < count; ++i) PrintLine(door);
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    Utf8Decoded c = DecodeUtf8(utf8);
    std::optional<unsigned char> byte;
    if (c.status == Utf8Decoded::kComplete) {
      byte = c.codePoint < 0x80 ? static_cast<unsigned char>(c.codePoint)
                                : UnicodeToCp437(c.codePoint);
    }
    // The art is ours and checked by the tests; a character without a
    // glyph would be a typing slip, shown as a question mark.
    out += byte ? static_cast<char>(*byte) : '?';
    utf8.remove_prefix(c.status == Utf8Decoded::kPartial ? utf8.size()
                                                         : c.length);
  }
  return out;
}

}  // namespace tresk
