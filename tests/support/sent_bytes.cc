/*
 * Counts a piece by searching on past each match, or copies the tail from its first match.
 */
#include "tests/support/sent_bytes.h"

namespace tresk::testing {

int Occurrences(std::string_view bytes, std::string_view piece) {
  int count = 0;
  // An empty piece would match without advancing, and the loop would not end.
  for (size_t at = bytes.find(piece); at != std::string_view::npos;
       at = bytes.find(piece, at + piece.size())) {
    ++count;
  }
  return count;
}

std::string From(std::string_view bytes, std::string_view piece) {
  size_t at = bytes.find(piece);
  return at == std::string_view::npos ? "" : std::string(bytes.substr(at));
}

}  // namespace tresk::testing
