#ifndef TRESK_TESTS_SUPPORT_VT_TERMINAL_H_
#define TRESK_TESTS_SUPPORT_VT_TERMINAL_H_

// A small terminal for end-to-end tests: it draws the bytes a program sends
// as an xterm would (cursor moves, SGR colours, clearing, cursor on and
// off, line ends, UTF-8 text), so a test can read rows and colours of what
// the sysop sees. Sequences it does not know are skipped.

#include <array>
#include <string>
#include <string_view>

namespace tresk::testing {

class VtTerminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Colours of the pen: -1 is the terminal's default.
  struct Pen {
    int foreground = -1;  // ANSI 0-15
    int background = -1;  // ANSI 0-7
    bool operator==(const Pen&) const = default;
  };

  VtTerminal();

  // Draws `bytes` (a sequence may be split across calls).
  void Feed(std::string_view bytes);
  // Draws `bytes` until `text` first stands on a row; returns how many
  // bytes that took, or npos (all drawn) when it never did.
  size_t FeedUntilShown(std::string_view bytes, const std::string& text);

  // A row as text (1-based), code page 437 glyphs as UTF-8.
  std::string Row(int row) const;
  // The row (1-based) where `text` stands, or 0.
  int RowOf(const std::string& text) const;
  bool Blank() const;
  Pen pen() const { return pen_; }
  bool cursorVisible() const { return cursorVisible_; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void Put(char32_t ch);
  void LineFeed();
  void Control(const std::string& params, char final, bool privateMode);
  void Clear();

  std::array<std::array<char32_t, kColumns>, kRows> cells_;
  Pen pen_;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  std::string partial_;  // an unfinished sequence or UTF-8 character
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_VT_TERMINAL_H_
