#ifndef TRESK_PLATFORM_SCREEN_H_
#define TRESK_PLATFORM_SCREEN_H_

// The PC text screen in memory: 80 x 25 cells of a code page 437 character
// and a colour attribute, a text window of rows in which writing scrolls, a
// cursor and the current colours. The real console draws it on a terminal;
// tests read it cell by cell.

#include <array>
#include <string>
#include <string_view>

namespace tresk {

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 7;  // foreground in bits 0-3, background in bits 4-6
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen() { ClearAll(); }

  // Clears all 25 rows in the current colours; the window becomes the whole
  // screen and the cursor goes home.
  void ClearAll();
  // Clears the rows of the text window in the current colours; the cursor
  // goes to the window's first row, column 1.
  void ClearWindow();
  // Writing scrolls within rows `top` to `bottom` (1-based, inclusive); the
  // cursor goes to row `top`, column 1.
  void SetWindow(int top, int bottom);

  void SetColour(int foreground, int background);
  int Foreground() const { return attr_ & 0x0F; }

  // Row and column are 1-based.
  void Locate(int row, int column);
  int Row() const { return row_; }
  int Column() const { return column_ > kColumns ? kColumns : column_; }
  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }

  // Writes bytes at the cursor in the current colours. Carriage return and
  // line feed end the line, character 29 moves the cursor one column left
  // (28 right, 30 up, 31 down), 7 is the bell and shows nothing, 9 moves to
  // the next tab stop; any other byte shows its glyph. Writing past column
  // 80 wraps; a line end below the window's last row scrolls the window.
  void Write(std::string_view bytes);
  void NewLine();

  const Cell& At(int row, int column) const {
    return cells_[row - 1][column - 1];
  }
  // The characters of a row, 80 bytes.
  std::string RowText(int row) const;
  // The characters of row `row` from `column` for `length` bytes.
  std::string Text(int row, int column, int length) const;


 private:
  void Put(unsigned char ch);
  void ScrollWindow();

  std::array<std::array<Cell, kColumns>, kRows> cells_;
  int top_ = 1;
  int bottom_ = kRows;
  int row_ = 1;
  int column_ = 1;
  unsigned char attr_ = 7;
  bool cursorVisible_ = true;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_SCREEN_H_
