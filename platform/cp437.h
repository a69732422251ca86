#ifndef TRESK_PLATFORM_CP437_H_
#define TRESK_PLATFORM_CP437_H_

// Code page 437, the PC's character set, and Unicode: the glyphs that the
// console draws as UTF-8, and the UTF-8 that a terminal keyboard sends.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tresk {

// The code point of the glyph that a PC shows for `byte`. Bytes 1 to 31 are
// the PC's symbols (smileys, card suits, arrows), 127 is the house; 0 and
// 255 show as blanks.
char32_t Cp437ToUnicode(unsigned char byte);

// Appends the UTF-8 form of the glyph of `byte` to `out`.
void AppendCp437Utf8(unsigned char byte, std::string& out);

// The byte whose glyph is `codePoint`, or nothing when code page 437 has no
// such glyph.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of `codePoint` to `out`.
void AppendUtf8(char32_t codePoint, std::string& out);

struct Utf8Decoded {
  enum Status { kComplete, kPartial, kInvalid };
  Status status;
  size_t length;       // bytes used (kComplete) or to drop (kInvalid)
  char32_t codePoint;  // kComplete only
};

// Decodes the UTF-8 character at the start of `bytes` (not empty). kPartial
// when `bytes` ends before the character does. Overlong forms, surrogates
// and stray continuation bytes are kInvalid with length 1.
Utf8Decoded DecodeUtf8(std::string_view bytes);

// The code page 437 bytes of UTF-8 text: a typed line, or screen art
// written in the source as the glyphs a PC shows. A character that has no
// glyph in code page 437 becomes "?"; bytes that are no UTF-8, and a
// character cut off at the end, are dropped.
std::string Cp437FromUtf8(std::string_view utf8);

// `count` copies of the glyph `byte`.
inline std::string Glyphs(char byte, int count) {
  return std::string(static_cast<size_t>(count), byte);
}

// Box-drawing glyphs that screens and files draw rules and frames with.
namespace glyph {
inline constexpr char kHorizontal = '\xC4';        // light horizontal
inline constexpr char kVertical = '\xB3';          // light vertical
inline constexpr char kDoubleHorizontal = '\xCD';  // double horizontal
}  // namespace glyph

}  // namespace tresk

#endif  // TRESK_PLATFORM_CP437_H_
