/*
 * Checks the code page 437 mapping in both directions and the UTF-8 decoder that goes with it.
 * Bytes are turned into UTF-8 through one helper and compared first with a hand-picked list, then
 * with iconv. The way back is tested by sending each byte from 1 to 0xFF through Unicode, and the
 * decoder is given complete, partial and invalid input.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace tresk {
namespace {

std::string Utf8Of(unsigned char byte) {
  std::string out;
  AppendCp437Utf8(byte, out);
  return out;
}

TEST(Cp437Test, GlyphsAsThePcShowsThem) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x03, "\u2665"}, {0x18, "\u2191"},
      {0x19, "\u2193"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {'A', "A"},
      {'~', "~"},       {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB3, "\u2502"},
      {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"},
      {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Of(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

// The upper half against the system's own code page 437 converter.
TEST(Cp437Test, UpperHalfMatchesTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 iconv";
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), size_t(-1));
    // iconv moves outp past what it wrote, so outp - out is the length of the UTF-8 sequence; out
    // has no terminating null.
    EXPECT_EQ(Utf8Of(b), std::string(out, outp - out)) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437Test, EveryGlyphReadsBackAsItsByte) {
  // Starts at 1 because byte 0 is shown as a space, and a space reads back as 0x20.
  for (int b = 1; b <= 0xFF; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(b)), b) << "byte " << b;
  }
  EXPECT_EQ(UnicodeToCp437(U' '), ' ');
  EXPECT_EQ(UnicodeToCp437(0x20AC), std::nullopt);  // the euro sign
  EXPECT_EQ(UnicodeToCp437(0x1F600), std::nullopt);
}

TEST(Cp437Test, DecodesUtf8) {
  struct Case {
    std::string bytes;
    Utf8Decoded::Status status;
    size_t length;
    char32_t codePoint;
  } cases[] = {
      {"a", Utf8Decoded::kComplete, 1, U'a'},
      {"\xC3\xA9x", Utf8Decoded::kComplete, 2, 0xE9},
      {"\xE2\x94\x82", Utf8Decoded::kComplete, 3, 0x2502},
      {"\xF0\x9F\x98\x80", Utf8Decoded::kComplete, 4, 0x1F600},
      {"\xC3", Utf8Decoded::kPartial, 0, 0},
      {"\xE2\x94", Utf8Decoded::kPartial, 0, 0},
      {"\x80", Utf8Decoded::kInvalid, 1, 0},              // stray continuation
      {"\xC3x", Utf8Decoded::kInvalid, 1, 0},             // cut short
      {"\xC0\x80", Utf8Decoded::kInvalid, 1, 0},          // overlong NUL
      {"\xED\xA0\x80", Utf8Decoded::kInvalid, 1, 0},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Decoded::kInvalid, 1, 0},  // past U+10FFFF
      {"\xFF", Utf8Decoded::kInvalid, 1, 0},
  };
  // A partial sequence reports length 0, since more bytes may still complete it. An invalid one
  // reports 1, so for \xC3x only the lead byte is dropped and the x is left to be decoded.
  for (const Case& c : cases) {
    Utf8Decoded d = DecodeUtf8(c.bytes);
    EXPECT_EQ(d.status, c.status) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    if (c.status == Utf8Decoded::kComplete) {
      EXPECT_EQ(d.codePoint, c.codePoint) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace tresk
