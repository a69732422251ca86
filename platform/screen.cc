#include "platform/screen.h"

#include <algorithm>

namespace tresk {

void Screen::ClearAll() {
  for (auto& row : cells_) row.fill(Cell{' ', attr_});
  top_ = 1;
  bottom_ = kRows;
  row_ = 1;
  column_ = 1;
}

void Screen::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) cells_[r - 1].fill(Cell{' ', attr_});
  row_ = top_;
  column_ = 1;
}

void Screen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
}

void Screen::SetColour(int foreground, int background) {
  attr_ = static_cast<unsigned char>((foreground & 0x0F) |
                                     ((background & 0x07) << 4));
}

void Screen::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void Screen::ScrollWindow() {
  for (int r = top_; r < bottom_; ++r) cells_[r - 1] = cells_[r];
  cells_[bottom_ - 1].fill(Cell{' ', attr_});
}

void Screen::NewLine() {
  column_ = 1;
  if (row_ < top_ || row_ > bottom_) {
    // Outside the window (after a Locate): move down without scrolling.
    if (row_ < kRows) ++row_;
  } else if (row_ == bottom_) {
    ScrollWindow();
  } else {
    ++row_;
  }
}

void Screen::Put(unsigned char ch) {
  // The cursor may stand one past the last column after a write there: the
  // wrap happens only when the next character comes, so a line of exactly
  // 80 characters followed by a line end takes one row.
  if (column_ > kColumns) NewLine();
  cells_[row_ - 1][column_ - 1] = Cell{ch, attr_};
  ++column_;
}

void Screen::Write(std::string_view bytes) {
  for (unsigned char ch : bytes) {
    switch (ch) {
      case 7:
        break;
      case 9:
        do {
          Put(' ');
        } while ((column_ - 1) % 8 != 0 && column_ <= kColumns);
        break;
      case 10:
      case 13:
        NewLine();
        break;
      case 28:
        if (column_ < kColumns) ++column_;
        break;
      case 29:
        if (column_ > kColumns) column_ = kColumns;
        if (column_ > 1) --column_;
        break;
      case 30:
        if (row_ > top_) --row_;
        break;
      case 31:
        if (row_ < bottom_) ++row_;
        break;
      default:
        Put(ch);
    }
  }
}

std::string Screen::RowText(int row) const { return Text(row, 1, kColumns); }

std::string Screen::Text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    out += static_cast<char>(At(row, c).ch);
  }
  return out;
}

}  // namespace tresk
