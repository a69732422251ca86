/*
 * Turns a program's output into a grid of characters, a cursor and a pen. FeedUntilShown splits
 * the bytes into escape sequences, line controls and UTF-8 characters, passing sequences to
 * Control and characters to Put. Input that stops in the middle of a sequence or character is kept
 * in partial_ and put before the next call's bytes. Rows and columns count from 1, while the cells
 * are indexed from 0.
 */
#include "tests/support/vt_terminal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/cp437.h"

namespace tresk::testing {

VtTerminal::VtTerminal() { Clear(); }

void VtTerminal::Clear() {
  for (auto& row : cells_) row.fill(U' ');
}

void VtTerminal::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // On the bottom row the cursor stays, the rows move up by one and the top row is lost.
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].fill(U' ');
}

void VtTerminal::Put(char32_t ch) {
  // After column 80 is drawn, column_ is 81 and the wrap waits for another character. A full row
  // followed by "\r\n" therefore moves down one row, not two.
  if (column_ > kColumns) {  // the pending wrap of an xterm
    column_ = 1;
    LineFeed();
  }
  cells_[row_ - 1][column_ - 1] = ch;
  ++column_;
}

void VtTerminal::Control(const std::string& params, char final,
                         bool privateMode) {
  std::vector<int> numbers;
  size_t at = 0;
  // "1;31" gives {1, 31}, and empty parameters give {0}. The list is never empty, so numbers[0]
  // can be read below, and a bare "m" sequence resets the pen.
  while (at <= params.size()) {
    size_t end = params.find(';', at);
    if (end == std::string::npos) end = params.size();
    numbers.push_back(std::atoi(params.substr(at, end - at).c_str()));
    at = end + 1;
  }
  // A missing or zero parameter takes the fallback, so "H" without numbers goes to row 1, column
  // 1.
  auto number = [&](size_t i, int fallback) {
    return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
  };
  if (privateMode) {
    if (numbers[0] == 25 && (final == 'h' || final == 'l')) {
      cursorVisible_ = final == 'h';
    }
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::min(number(0, 1), kRows);
      column_ = std::min(number(1, 1), kColumns);
      break;
    case 'J':
      // Clearing leaves the cursor and the pen as they are.
      if (numbers[0] == 2) Clear();
      break;
    case 'm':
      for (int n : numbers) {
        if (n == 0) {
          pen_ = Pen{};
        } else if (n >= 30 && n <= 37) {
          pen_.foreground = n - 30;
        } else if (n >= 90 && n <= 97) {
          pen_.foreground = n - 90 + 8;
        } else if (n == 39) {
          pen_.foreground = -1;
        } else if (n >= 40 && n <= 47) {
          pen_.background = n - 40;
        } else if (n == 49) {
          pen_.background = -1;
        }
      }
      break;
    default:
      break;
  }
}

void VtTerminal::Feed(std::string_view bytes) { FeedUntilShown(bytes, ""); }

size_t VtTerminal::FeedUntilShown(std::string_view bytes,
                                  const std::string& text) {
  std::string data = partial_;
  size_t carried = partial_.size();
  data.append(bytes);
  partial_.clear();
  size_t i = 0;
  while (i < data.size()) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    if (b == 0x1b) {
      if (i + 1 >= data.size()) break;  // unfinished
      if (data[i + 1] != '[') {
        i += 2;  // a two-byte sequence: nothing drawn
        continue;
      }
      size_t j = i + 2;
      bool privateMode = j < data.size() && data[j] == '?';
      if (privateMode) ++j;
      size_t start = j;
      while (j < data.size() &&
             (std::isdigit(static_cast<unsigned char>(data[j])) ||
              data[j] == ';')) {
        ++j;
      }
      // The final byte has not arrived; `i` still points at the escape, so the whole sequence is
      // kept.
      if (j >= data.size()) break;  // unfinished
      Control(data.substr(start, j - start), data[j], privateMode);
      i = j + 1;
      continue;
    }
    if (b == '\r') {
      column_ = 1;
    } else if (b == '\n') {
      LineFeed();
    } else if (b == '\b') {
      if (column_ > 1) --column_;
    } else if (b >= 0x20) {
      Utf8Decoded d = DecodeUtf8(std::string_view(data).substr(i));
      if (d.status == Utf8Decoded::kPartial) break;
      char32_t ch = d.status == Utf8Decoded::kComplete ? d.codePoint : U'?';
      Put(ch);
      // A malformed character is drawn as "?" and skips a single byte, so decoding can pick up
      // again at the next one.
      i += d.status == Utf8Decoded::kComplete ? d.length : 1;
      if (!text.empty() && Row(row_).find(text) != std::string::npos) {
        partial_.clear();
        // Carried bytes were counted by an earlier call: with 2 carried and `i` at 7, the answer
        // is 5. The bytes after that are not drawn, and the caller has to feed them again.
        return i - carried;
      }
      continue;
    }
    ++i;
  }
  partial_ = data.substr(i);
  return std::string_view::npos;
}

// `row` must be 1 to 25. The text keeps its trailing spaces, as all 80 cells are written out.
std::string VtTerminal::Row(int row) const {
  std::string out;
  for (char32_t c : cells_[row - 1]) tresk::AppendUtf8(c, out);
  return out;
}

int VtTerminal::RowOf(const std::string& text) const {
  for (int r = 1; r <= kRows; ++r) {
    if (Row(r).find(text) != std::string::npos) return r;
  }
  return 0;
}

bool VtTerminal::Blank() const {
  for (const auto& row : cells_) {
    for (char32_t c : row) {
      if (c != U' ') return false;
    }
  }
  return true;
}

}  // namespace tresk::testing
