#ifndef TRESK_FORMATS_TEXT_H_
#define TRESK_FORMATS_TEXT_H_

// Text helpers shared by both programs. Texts are byte strings of code page
// 437: upper-casing changes only a to z, trimming removes only blanks.

#include <string>
#include <string_view>
#include <vector>

namespace tresk {

std::string UpperCase(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);

// The number a text begins with, 0 when it begins with none. Blanks, tabs and
// line feeds are skipped wherever they stand until the number ends; then an
// optional sign, digits with an optional decimal point, and an optional
// exponent (E or D, optional sign, digits). "12abc" is 12, " - 5" is -5.
double NumericValue(std::string_view text);

// A whole number as printed on its own: one leading blank when it is not
// negative, a minus sign otherwise, no trailing blank (" 5", "-5").
std::string NumberText(long long value);

// Cuts `text` to `width` bytes or fills it with blanks on the right.
std::string FitText(std::string_view text, size_t width);

std::string Repeat(std::string_view piece, int count);

// A value from 0 to 99 as two digits ("07").
std::string TwoDigits(int value);

// The command tail as both programs read it: the arguments joined by single
// blanks, leading blanks skipped, a to z upper-cased.
std::string CommandTail(const std::vector<std::string>& args);

// `text` from outside (a caller's name, a path) as a terminal may be shown
// it: every control character (below 32, and 127) becomes '?', so that no
// byte of it can drive the terminal.
std::string TerminalSafe(std::string_view text);

}  // namespace tresk

#endif  // TRESK_FORMATS_TEXT_H_
