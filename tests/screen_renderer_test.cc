/*
 * Checks RenderFrame, which turns the step from one frame to the next into terminal bytes. Small
 * changes are compared with exact byte strings; larger ones are played into a MiniTerminal, whose
 * frame must then equal the wanted one. A test draws on a Screen and takes FrameOf before and
 * after, and a null first frame asks for a full redraw. MiniTerminal keeps its cells, cursor and
 * colour between calls of Apply, so it has to be given every rendering in order.
 */
#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/cp437.h"

namespace tresk {
namespace {

// A tiny terminal that understands what the renderer sends: CUP, SGR of
// the colours used, clear screen, cursor on and off, UTF-8 glyphs. Fails
// the test on anything else.
class MiniTerminal {
 public:
  Frame frame;

  // Walks the bytes, handing escape sequences to Control and putting each decoded glyph at the
  // cursor. A failed ASSERT leaves only this method, so a caller that goes on must ask
  // HasFatalFailure.
  void Apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        size_t end = bytes.find_first_of("HJmhl", i);
        ASSERT_NE(end, std::string::npos);
        // i + 2 skips the escape and the bracket: of "\x1b[93;44m" Control gets "93;44" and 'm'.
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      Utf8Decoded d = DecodeUtf8(std::string_view(bytes).substr(i));
      ASSERT_EQ(d.status, Utf8Decoded::kComplete);
      std::optional<unsigned char> ch = UnicodeToCp437(d.codePoint);
      ASSERT_TRUE(ch.has_value() || d.codePoint == ' ');
      // After a full row column_ stands one past the edge, which is allowed; only a further glyph
      // there fails, since nothing wraps here.
      ASSERT_LE(column_, Screen::kColumns) << "writing past the right edge";
      frame.cells[row_ - 1][column_ - 1] = Cell{ch.value_or(' '), attr_};
      ++column_;
      i += d.length;
    }
    frame.row = row_;
    frame.column = column_;
  }

 private:
  void Control(const std::string& params, char final) {
    if (final == 'H') {
      ASSERT_EQ(sscanf(params.c_str(), "%d;%d", &row_, &column_), 2);
    } else if (final == 'J') {
      ASSERT_EQ(params, "2");
      // A cleared cell gets a value no blank has, so a cell the redraw leaves out shows up as a
      // difference.
      for (auto& row : frame.cells) row.fill(Cell{'?', 0x77});  // unknown
    } else if (final == 'h' || final == 'l') {
      ASSERT_EQ(params, "?25");
      frame.cursorVisible = final == 'h';
    } else if (params != "0") {
      int fg, bg;
      ASSERT_EQ(sscanf(params.c_str(), "%d;%d", &fg, &bg), 2);
      // For "93;44", 3 maps to 6 and the 90s add 8, giving 14; 4 maps to 1, shifted up four bits.
      // The attribute is 0x1E, yellow on blue.
      attr_ = static_cast<unsigned char>(
          PcColour(fg % 10) | (fg >= 90 ? 8 : 0) | (PcColour(bg % 10) << 4));
    }
  }
  static int PcColour(int ansi) {
    // ANSI and the PC swap the bits for red and blue, so 1 becomes 4 and 3 becomes 6, and the
    // other way round.
    constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kPc[ansi];
  }

  int row_ = 1, column_ = 1;
  unsigned char attr_ = 7;
};

void ExpectSameFrame(const Frame& got, const Frame& want) {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      ASSERT_EQ(got.cells[r][c], want.cells[r][c])
          << "row " << r + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.cursorVisible, want.cursorVisible);
}

TEST(ScreenRendererTest, PcColoursMapToAnsi) {
  struct Case {
    int fg, bg;
    const char* sgr;
  } cases[] = {
      {0, 0, "\x1b[30;40m"},  {1, 0, "\x1b[34;40m"},  {2, 0, "\x1b[32;40m"},
      {3, 0, "\x1b[36;40m"},  {4, 0, "\x1b[31;40m"},  {5, 0, "\x1b[35;40m"},
      {6, 0, "\x1b[33;40m"},  {7, 0, "\x1b[37;40m"},  {8, 0, "\x1b[90;40m"},
      {9, 0, "\x1b[94;40m"},  {12, 0, "\x1b[91;40m"}, {14, 0, "\x1b[93;40m"},
      {15, 0, "\x1b[97;40m"}, {7, 1, "\x1b[37;44m"},  {7, 4, "\x1b[37;41m"},
      {7, 6, "\x1b[37;43m"},  {0, 7, "\x1b[30;47m"},
  };
  for (const Case& c : cases) {
    // The foreground fills the low four bits and the background starts at bit 4, so 7 on 4 is
    // 0x47.
    EXPECT_EQ(ColourSequence(static_cast<unsigned char>(c.fg | c.bg << 4)),
              c.sgr)
        << c.fg << " on " << c.bg;
  }
}

TEST(ScreenRendererTest, OnlyChangedCellsAreSent) {
  Screen screen;
  Frame before = FrameOf(screen);
  EXPECT_EQ(RenderFrame(&before, before), "");

  screen.Locate(3, 5);
  screen.SetColour(14, 1);
  screen.Write("A\x01");
  // Two cells are drawn from column 5, so the cursor ends at column 7; it is hidden while they are
  // drawn.
  EXPECT_EQ(RenderFrame(&before, FrameOf(screen)),
            "\x1b[?25l\x1b[3;5H\x1b[0m\x1b[93;44mA\u263A\x1b[3;7H\x1b[?25h");

  Frame drawn = FrameOf(screen);
  screen.Locate(10, 20);
  // With no cell changed there is no colour to set and no need to hide the cursor.
  EXPECT_EQ(RenderFrame(&drawn, FrameOf(screen)), "\x1b[10;20H");
  screen.ShowCursor(false);
  EXPECT_EQ(RenderFrame(&drawn, FrameOf(screen)), "\x1b[10;20H\x1b[?25l");
}

TEST(ScreenRendererTest, ColourIsSetOnlyWhereItChanges) {
  Screen screen;
  Frame before = FrameOf(screen);
  screen.Locate(1, 1);
  screen.SetColour(15, 1);
  screen.Write("ab");
  screen.SetColour(7, 0);
  screen.Write("c");
  screen.Locate(2, 1);
  screen.Write("d");
  // The d needs no colour of its own, as the one set for the c still holds after the move.
  EXPECT_EQ(RenderFrame(&before, FrameOf(screen)),
            "\x1b[?25l\x1b[1;1H\x1b[0m\x1b[97;44mab\x1b[37;40mc\x1b[2;1Hd"
            "\x1b[2;2H\x1b[?25h");
}

TEST(ScreenRendererTest, ShortGapsAreWrittenOverLongOnesJumped) {
  Screen screen;
  Frame before = FrameOf(screen);
  screen.Locate(4, 1);
  screen.Write("User");
  screen.Locate(4, 6);
  screen.Write("returned");  // one unchanged blank between the words
  screen.Locate(4, 23);
  screen.Write("board");  // nine unchanged blanks before it
  // Writing the one blank takes 1 byte where a move takes 6; the nine blanks would take more than
  // the 7 bytes of "\x1b[4;23H".
  EXPECT_EQ(RenderFrame(&before, FrameOf(screen)),
            "\x1b[?25l\x1b[4;1H\x1b[0m\x1b[37;40mUser returned"
            "\x1b[4;23Hboard\x1b[4;28H\x1b[?25h");
}

TEST(ScreenRendererTest, FullRedrawClearsAndDrawsEveryCell) {
  Screen screen;
  screen.Write("Hello \xdb\xb3");
  std::string bytes = RenderFrame(nullptr, FrameOf(screen));
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
  MiniTerminal terminal;
  terminal.Apply(bytes);
  ExpectSameFrame(terminal.frame, FrameOf(screen));
}

// Random screens drawn over random screens: the terminal always ends up
// showing exactly the new frame.
TEST(ScreenRendererTest, AnyChangeLeavesTheTerminalShowingTheNewFrame) {
  // The fixed seed gives the same screens on every run, so a failure can be repeated.
  std::mt19937 random(7);
  Screen screen;
  MiniTerminal terminal;
  // The later rounds send only differences, so the terminal must first show the frame they start
  // from.
  terminal.Apply(RenderFrame(nullptr, FrameOf(screen)));
  for (int round = 0; round < 50; ++round) {
    Frame last = FrameOf(screen);
    int writes = random() % 40;
    for (int i = 0; i < writes; ++i) {
      screen.Locate(1 + random() % 25, 1 + random() % 80);
      screen.SetColour(random() % 16, random() % 8);
      // Up to 100 characters, so some texts are longer than a row.
      std::string text(1 + random() % 100, ' ');
      // 32 to 255, which leaves out the control codes.
      for (char& c : text) c = static_cast<char>(32 + random() % 224);
      screen.Write(text);
    }
    screen.ShowCursor(random() % 2);
    terminal.Apply(RenderFrame(&last, FrameOf(screen)));
    ExpectSameFrame(terminal.frame, FrameOf(screen));
    // The terminal is out of step after a failure, and further rounds would only repeat it.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tresk
