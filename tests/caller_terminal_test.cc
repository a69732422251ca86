// Whole calls for callers on today's terminals: DEL as a backspace and a
// form feed that also clears an xterm (TRESK_TERMINAL=modern), UTF-8 on
// the line (TRESK_CHARSET=utf8) or from the caller only (TRESK_INPUT=utf8).
// The defaults send today's bytes.

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "tests/support/game_fixture.h"
#include "tests/support/vt_terminal.h"

namespace tresk::testing {
namespace {

const Key kF7{0, scan::kF7};
const Key kEscape{27, 0};
constexpr char kClear[] = "\x1b[H\x1b[2J";

// `text` with every `piece` taken out.
std::string Without(std::string text, const std::string& piece) {
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
  return text;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos;
       at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

// A call with a chat in which the caller types `chatText`, and a menu
// answer `menuAnswer` (then Q) at the main menu.
std::string CallSent(const CallerTerminal& terminal,
                     const std::string& graphics, const std::string& chatText,
                     const std::string& menuAnswer) {
  GameCall call;
  call.drop.graphics = graphics;
  call.options.terminal = terminal;
  call.fake.console.Press(kF7, 1000);
  call.Type(chatText, 2);
  call.fake.console.Press(kEscape, 3000);
  call.Type(menuAnswer + "\rQ\r", 4);
  EXPECT_EQ(call.Run(), 0);
  return call.Sent();
}

TEST(CallerTerminalTest, ModernClearsAfterEveryFormFeedInAnsiAndTakesDel) {
  const std::string typed =
      "ab\x7f"
      "c\r";
  for (const char* graphics : {"GR", "NG"}) {
    SCOPED_TRACE(graphics);
    std::string classic = CallSent({}, graphics, typed, "x\x7fQ");
    std::string modern = CallSent({.modern = true}, graphics, typed, "x\x7fQ");
    // Classic: DEL is a character like any other, echoed in the chat and
    // kept in the menu answer ("xQ" is no choice, so the menu comes again).
    EXPECT_EQ(Count(classic, kClear), 0);
    EXPECT_EQ(Count(classic, "\x7f"), 2);
    EXPECT_EQ(classic.find("\b \b"), std::string::npos);
    // Modern: DEL erases on both sides, in the chat and at the prompt,
    // where "x" DEL "Q" is Q and ends the call at once.
    EXPECT_EQ(modern.find('\x7f'), std::string::npos);
    EXPECT_EQ(Count(modern, "\b \b"), 2);
    EXPECT_GT(Count(classic, "Your Whim"), Count(modern, "Your Whim"));
    if (graphics[1] == 'R') {
      EXPECT_GT(Count(modern, "\f"), 2);  // the first screen, the chat, ...
      EXPECT_EQ(Count(modern, std::string("\f") + kClear), Count(modern, "\f"));
      EXPECT_EQ(Count(modern, kClear), Count(modern, "\f"));
    } else {
      EXPECT_EQ(Count(modern, kClear), 0);  // plain text has no ANSI
    }
  }
  // With the typing the same, modern differs from classic only by the
  // clearing: every other byte is today's.
  std::string classic = CallSent({}, "GR", "abc\r", "Q");
  std::string modern = CallSent({.modern = true}, "GR", "abc\r", "Q");
  EXPECT_EQ(Without(modern, kClear), classic);
  EXPECT_NE(modern, classic);
}

// Back from UTF-8: the code page 437 byte of each character of 128 or more.
std::string Cp437Of(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    Utf8Decoded d = DecodeUtf8(std::string_view(utf8).substr(i));
    EXPECT_EQ(d.status, Utf8Decoded::kComplete) << "at " << i;
    if (d.status != Utf8Decoded::kComplete) return out;
    if (d.codePoint < 128) {
      out += static_cast<char>(d.codePoint);
    } else {
      std::optional<unsigned char> byte = UnicodeToCp437(d.codePoint);
      EXPECT_TRUE(byte && *byte >= 128)
          << "U+" << std::hex << static_cast<unsigned>(d.codePoint);
      out += static_cast<char>(byte.value_or('?'));
    }
    i += d.length;
  }
  return out;
}

struct Played {
  std::string sent;
  std::string boxes;
};

// A whole game: the door picture, a chat, a box rented with `item` and the
// box list, typed as `chat` and `item` in the caller's own encoding.
Played PlayGame(const CallerTerminal& terminal, const std::string& chat,
                const std::string& item) {
  GameCall call;
  call.options.terminal = terminal;
  call.fake.console.Press(kF7, 1000);
  call.Type(chat + "\r", 2);
  call.fake.console.Press(kEscape, 3000);
  call.Type("\rS\rO\r" + item + "\r3\r1\r4\r1\r\rS\r\rQ\rQ\r", 4);
  EXPECT_EQ(call.Run(), 0);
  return {call.Sent(), call.dir.Read("BOX.DAT")};
}

// The same game typed in code page 437, as on a PC.
Played PlayPcGame() {
  return PlayGame({},
                  "Cr\x8Ame br\x96l\x82"
                  "e",
                  "Caf\x82 \xABoz");
}

TEST(CallerTerminalTest, Utf8CallerPlaysTheWholeGame) {
  Played cp437 = PlayPcGame();
  Played utf8 = PlayGame({.utf8 = true}, "Crème brûlée", "Café ½oz");

  // What a UTF-8 terminal shows: the picture's frame, the chat line typed
  // with accents, and the item in the box list.
  for (const std::string& shown :
       {std::string("║     TRESK    ║"), std::string("Crème brûlée"),
        std::string("Café ½oz")}) {
    VtTerminal terminal;
    EXPECT_NE(terminal.FeedUntilShown(utf8.sent, shown), std::string::npos)
        << shown;
  }
  // Every byte is today's, only written as UTF-8; the box file holds code
  // page 437 either way.
  EXPECT_EQ(Cp437Of(utf8.sent), cp437.sent);
  EXPECT_EQ(utf8.boxes, cp437.boxes);
  EXPECT_NE(cp437.boxes.find("Caf\x82 \xABoz"), std::string::npos);
  // The cp437 caller gets the bytes as they are.
  EXPECT_NE(cp437.sent.find("Caf\x82 \xABoz"), std::string::npos);
}

// A host that converts only what the door sends: the caller's UTF-8 is
// read as code page 437, and every byte sent, the echo of what was typed
// included, is code page 437 as for a caller on a PC.
TEST(CallerTerminalTest, Utf8InputAloneDecodesWhatTheCallerTypes) {
  Played cp437 = PlayPcGame();
  Played input = PlayGame({.utf8Input = true}, "Crème brûlée", "Café ½oz");
  EXPECT_EQ(input.sent, cp437.sent);
  EXPECT_EQ(input.boxes, cp437.boxes);
  EXPECT_NE(input.boxes.find("Caf\x82 \xABoz"), std::string::npos);
}

TEST(CallerTerminalTest, Utf8WithoutAGlyphOrBrokenIsAQuestionMark) {
  // A euro sign has no code page 437 byte; a smiley's byte is a control
  // byte and is not taken; a lone continuation byte starts nothing.
  Played played = PlayGame({.utf8 = true}, "x",
                           "\xE2\x82\xAC\xE2\x98\xBA\x80"
                           "A");
  EXPECT_NE(played.boxes.find("???A"), std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
