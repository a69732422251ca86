// The numeric value of a text: every number the programs read from a file
// or from the caller goes through it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/text.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tresk::NumericValue;
  using tresk::fuzz::Check;
  std::string text(tresk::fuzz::Bytes(data, size));
  double value = NumericValue(text);
  Check(!std::isnan(value), "never NaN");
  Check(std::isfinite(value) || value == HUGE_VAL || value == -HUGE_VAL,
        "finite or +-HUGE_VAL");
  // A letter can neither start a number nor continue one.
  Check(NumericValue("x" + text) == 0, "a text that begins with a letter is 0");
  Check(NumericValue(text + "x") == value, "a letter after the text adds nothing");
  // With a digit first, a minus sign in front negates the value exactly.
  size_t first = 0;
  while (first < text.size() && Skippable(text[first])) ++first;
  if (first < text.size() && text[first] >= '0' && text[first] <= '9') {
    Check(NumericValue("-" + text) == -value, "a minus sign negates");
  }
  return 0;
}
