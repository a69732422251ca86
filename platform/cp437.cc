/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Two glyph tables serve the
 * way out; a sorted reverse table, built from them on first use, serves the way back. DecodeUtf8
 * takes one character at a time and reports how many bytes to drop, so its callers can step
 * through a text or keep an unfinished character until more bytes come.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tresk {

namespace {

// The glyphs of bytes 0 to 31 and 128 to 255, eight to a row; 32 to 126
// are ASCII and 127 is the house.
// clang-format off
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

using ReverseTable = std::array<std::pair<char32_t, unsigned char>, 160>;

// Code points of bytes 1 to 31 and 127 to 255, sorted for a binary search.
// Byte 0 shows as a blank but a typed blank is byte 32, so 0 is left out.
ReverseTable BuildReverse() {
  // The 160 entries are filled exactly: 31 low symbols, the house and 128 high bytes. An entry
  // left over would sort to the front as code point 0.
  ReverseTable table{};
  size_t n = 0;
  for (int b = 1; b < 32; ++b) {
    table[n++] = {kLow[b], static_cast<unsigned char>(b)};
  }
  table[n++] = {0x2302, 127};
  for (int b = 128; b < 256; ++b) {
    table[n++] = {kHigh[b - 128], static_cast<unsigned char>(b)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  if (byte == 127) return 0x2302;
  return kHigh[byte - 128];
}

// The lead byte tells the length and each later byte carries six bits: U+2588 becomes E2 96 88.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendCp437Utf8(unsigned char byte, std::string& out) {
  AppendUtf8(Cp437ToUnicode(byte), out);
}

std::optional<unsigned char> UnicodeToCp437(char32_t cp) {
  // Printable ASCII needs no table. Control characters are not in the table either, so a line feed
  // or DEL given as a code point yields nothing.
  if (cp >= 32 && cp < 127) return static_cast<unsigned char>(cp);
  static const ReverseTable kReverse = BuildReverse();
  // Pairs sort by code point first, and 0 is the lowest second value, so the search stops at the
  // entry for `cp` if there is one.
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(),
                             std::make_pair(cp, static_cast<unsigned char>(0)));
  if (it == kReverse.end() || it->first != cp) return std::nullopt;
  return it->second;
}

Utf8Decoded DecodeUtf8(std::string_view bytes) {
  // Length 1 keeps a caller moving past bad input, and lets the next byte be tried as the start of
  // a character.
  constexpr Utf8Decoded kBad{Utf8Decoded::kInvalid, 1, 0};
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  size_t length;
  char32_t cp;
  // The smallest code point that needs this length. C0 80 decodes to 0, which is below 0x80, and
  // is refused as overlong.
  char32_t minimum;
  if (lead < 0x80) return {Utf8Decoded::kComplete, 1, lead};
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return kBad;
  }
  for (size_t i = 1; i < length; ++i) {
    // Reached only while the bytes so far fit: E2 96 is partial, but E2 41 is invalid at once. The
    // length is 0, so a caller must not try to advance by it.
    if (i >= bytes.size()) return {Utf8Decoded::kPartial, 0, 0};
    unsigned char next = static_cast<unsigned char>(bytes[i]);
    if (!IsContinuation(next)) return kBad;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kBad;
  }
  return {Utf8Decoded::kComplete, length, cp};
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    Utf8Decoded c = DecodeUtf8(utf8);
    // Only the end of the text can be partial. Without this break, the length of 0 would keep the
    // loop here for good.
    if (c.status == Utf8Decoded::kPartial) break;
    if (c.status == Utf8Decoded::kComplete) {
      std::optional<unsigned char> byte = UnicodeToCp437(c.codePoint);
      // A line feed or tab has no entry in the reverse table and so becomes "?" as well.
      out += byte ? static_cast<char>(*byte) : '?';
    }
    utf8.remove_prefix(c.length);
  }
  return out;
}

}  // namespace tresk
