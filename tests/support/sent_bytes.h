#ifndef TRESK_TESTS_SUPPORT_SENT_BYTES_H_
#define TRESK_TESTS_SUPPORT_SENT_BYTES_H_

// Questions tests ask of a byte record: what reached the caller's line, or
// what a program wrote to its terminal.

#include <string>
#include <string_view>

namespace tresk::testing {

// How many times `piece` occurs in `bytes`, counting from the end of each
// occurrence (so "aa" occurs twice in "aaaa"). `piece` must not be empty.
int Occurrences(std::string_view bytes, std::string_view piece);

// `bytes` from the first `piece` on, empty when `piece` never occurs.
std::string From(std::string_view bytes, std::string_view piece);

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_SENT_BYTES_H_
