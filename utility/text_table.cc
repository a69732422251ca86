/*
 * Lays out rows of text as padded columns and shortens cells when the table must fit a width.
 * LaidOut measures the columns, lets Narrow take bytes from them while Total is too large, then
 * builds the lines through Elided. Widths are counted in bytes.
 */
#include "utility/text_table.h"

#include <algorithm>

namespace tresk {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr size_t kGap = 2;

// True for the bytes of a UTF-8 character after its first, which have the form 10xxxxxx.
bool Continues(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t Total(const std::vector<size_t>& widths) {
  size_t total = 0;
  for (size_t width : widths) total += width;
  // Gaps lie between columns: widths 5, 3 and 4 give 12 + 2 * 2 = 16. The test for empty keeps
  // size() - 1 from wrapping round.
  return total + (widths.empty() ? 0 : kGap * (widths.size() - 1));
}

// Takes a byte from the widest column that may still give one, none
// narrower than `floor` of it; false when none may.
bool Narrow(std::vector<size_t>& widths, const std::vector<size_t>& floor) {
  size_t widest = widths.size();
  for (size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] <= floor[i]) continue;
    if (widest == widths.size() || widths[i] > widths[widest]) widest = i;
  }
  if (widest == widths.size()) return false;
  --widths[widest];
  return true;
}

}  // namespace

std::string Elided(std::string_view text, size_t width, bool keepEnd) {
  if (text.size() <= width) return std::string(text);
  if (width <= kEllipsis.size()) return std::string(kEllipsis.substr(0, width));
  size_t kept = width - kEllipsis.size();
  if (keepEnd) {
    size_t start = text.size() - kept;
    while (start < text.size() && Continues(text[start])) ++start;
    std::string_view end = text.substr(start);
    // "/home/bbs/node1" in 12 bytes keeps "bbs/node1", which is then cut to ".../node1".
    size_t slash = end.find('/');
    if (slash != std::string_view::npos && slash > 0 && slash + 1 < end.size())
      end.remove_prefix(slash);
    return std::string(kEllipsis) + std::string(end);
  }
  while (kept > 0 && Continues(text[kept])) --kept;
  return std::string(text.substr(0, kept)) + std::string(kEllipsis);
}

std::vector<std::string> LaidOut(
    const std::vector<TableColumn>& columns,
    const std::vector<std::vector<std::string>>& rows, size_t maxWidth) {
  std::vector<size_t> widths, first, last;
  for (const TableColumn& column : columns) {
    widths.push_back(column.header.size());
    last.push_back(column.header.size());
  }
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    // With `narrowest` 0 the floor is the present width, so the first pass cannot touch the
    // column.
    first.push_back(columns[i].narrowest == 0
                        ? widths[i]
                        : std::max(columns[i].narrowest, last[i]));
  }
  // When the header widths alone exceed `maxWidth`, Narrow returns false and the table stays
  // wider.
  if (maxWidth > 0) {
    while (Total(widths) > maxWidth && Narrow(widths, first)) {
    }
    while (Total(widths) > maxWidth && Narrow(widths, last)) {
    }
  }
  std::vector<std::string> lines;
  auto add = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
      // The cell is never longer than its width, so the padding below cannot wrap under zero.
      std::string cell = Elided(cells[i], widths[i], columns[i].keepEnd);
      line += cell;
      if (i + 1 < cells.size())
        line += std::string(widths[i] - cell.size() + kGap, ' ');
    }
    lines.push_back(line);
  };
  std::vector<std::string> headers;
  for (const TableColumn& column : columns) headers.push_back(column.header);
  add(headers);
  for (const auto& row : rows) add(row);
  return lines;
}

}  // namespace tresk
