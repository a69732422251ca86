/*
 * Builds new strings, or a number, from byte strings, leaving the input as it was and sharing no
 * state between calls. NumericValue is the one real parser: it gathers a number's characters into
 * a clean string and lets strtod convert it. The others trim, pad, join or replace bytes, and
 * CommandTail is made from two of them.
 */
#include "formats/text.h"

#include <cmath>
#include <cstdlib>

namespace tresk {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The plain range test leaves bytes above 127 alone, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::string TrimLeft(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "";
  return std::string(text.substr(begin));
}

namespace {

bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// " - 1 2.5D+0 3x" is gathered as "-12.5e+03" and gives -12500; the x ends it.
double NumericValue(std::string_view text) {
  // Gather the number's characters first, leaving out what may be skipped,
  // then convert them with the C library.
  std::string number;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && Skippable(text[i])) ++i;
  };
  skip();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number += text[i++];
    skip();
  }
  bool digits = false;
  bool point = false;
  while (i < text.size()) {
    char c = text[i];
    if (IsDigit(c)) {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      // A second point ends the number: "1.2.3" is 1.2.
      point = true;
    } else if (!Skippable(c)) {
      break;
    }
    ++i;
  }
  // A lone sign or point is no number.
  if (!digits) return 0;
  if (i < text.size() &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // Always "e", since strtod does not take D as an exponent letter.
    std::string exponent = "e";
    size_t j = i + 1;
    while (j < text.size() && Skippable(text[j])) ++j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponent += text[j++];
    }
    bool exponentDigits = false;
    while (j < text.size() && (IsDigit(text[j]) || Skippable(text[j]))) {
      if (IsDigit(text[j])) {
        exponent += text[j];
        exponentDigits = true;
      }
      ++j;
    }
    // A letter without digits after it is dropped, so "5 eggs" is 5.
    if (exponentDigits) number += exponent;
  }
  // strtod gives +-HUGE_VAL (infinity) for a number too large to hold.
  return std::strtod(number.c_str(), nullptr);
}

std::string NumberText(long long value) {
  if (value < 0) return std::to_string(value);
  return " " + std::to_string(value);
}

std::string FitText(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string TwoDigits(int value) {
  // Only the last two digits count: 107 gives "07".
  std::string out = std::to_string(value % 100);
  return out.size() < 2 ? "0" + out : out;
}

std::string CommandTail(const std::vector<std::string>& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    // An empty argument still gets its blank, so "a", "" and "b" give "A  B".
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  return UpperCase(TrimLeft(joined));
}

std::string TerminalSafe(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    // Without the cast, bytes above 127 would be negative where char is signed and turn into '?'.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return safe;
}

}  // namespace tresk
