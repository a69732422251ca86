#ifndef TRESK_FORMATS_NEWS_ENTRY_H_
#define TRESK_FORMATS_NEWS_ENTRY_H_

#include <array>
#include <string>
#include <string_view>

#include "formats/text.h"

namespace tresk {

// Five lines of exactly 53 characters, framed and appended to the board's
// plain and ANSI news files.
struct NewsEntry {
  static constexpr size_t kWidth = 53;
  std::array<std::string, 5> lines{
      std::string(kWidth, ' '), std::string(kWidth, ' '),
      std::string(kWidth, ' '), std::string(kWidth, ' '),
      std::string(kWidth, ' ')};

  // Line `n` (1 to 5) becomes `text`, cut or filled with blanks to 53.
  void Set(int n, std::string_view text) {
    lines[n - 1] = FitText(text, kWidth);
  }
};

}  // namespace tresk

#endif  // TRESK_FORMATS_NEWS_ENTRY_H_
