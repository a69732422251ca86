#ifndef TRESK_UTILITY_TEXT_TABLE_H_
#define TRESK_UTILITY_TEXT_TABLE_H_

// A table of text laid out in columns for a terminal, fitted to its width
// when it is given one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tresk {

struct TableColumn {
  std::string header;
  // How narrow the column may be made before any other: 0 keeps it as
  // wide as its widest cell until every such column has given way.
  size_t narrowest = 0;
  bool keepEnd = false;  // elided from the front (a path keeps its end)
};

// `text` in at most `width` bytes: as it is when it fits, else cut with
// "..." where text is left out, at the front (`keepEnd`, and then at a '/'
// when one is left) or at the back. A UTF-8 character is never split.
std::string Elided(std::string_view text, size_t width, bool keepEnd);

// One line a row, the header first, the columns two blanks apart. With
// `maxWidth` (0 for none) the widest shrinkable columns give way, a byte
// at a time, until every line fits: first those with a `narrowest`, down
// to it, then any column down to its header's width.
std::vector<std::string> LaidOut(
    const std::vector<TableColumn>& columns,
    const std::vector<std::vector<std::string>>& rows, size_t maxWidth = 0);

}  // namespace tresk

#endif  // TRESK_UTILITY_TEXT_TABLE_H_
