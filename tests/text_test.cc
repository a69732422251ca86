/*
 * Checks how text files and typed values are read the way DOS programs read them, and how text is
 * made ready to show. DosTextLines splits a whole text at once, while DosText hands out one line
 * at a time, counts them and throws when none is left. NumericValue never rejects its text: it
 * returns the number at the front, or 0. The other helpers turn a value into new text for names,
 * columns and terminals.
 */
#include "formats/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/dos_text.h"
#include "platform/dos_error.h"

namespace tresk {
namespace {

TEST(DosTextTest, LinesOfBytes) {
  // Five bytes over the limit: the excess is dropped, not carried into a next line.
  const std::string longLine(kMaxTextLine + 5, 'x');
  const std::string cut(kMaxTextLine, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty input", "", {}},
      {"CR LF and LF", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"a last line without an end", "one\r\nlast", {"one", "last"}},
      {"empty lines count", "\r\n\n", {"", ""}},
      {"only the CR before the LF goes", "a\rb\r\r\n", {"a\rb\r"}},
      {"Ctrl-Z at the end", "one\r\n\x1a", {"one"}},
      {"Ctrl-Z mid-text", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z first", "\x1a\r\nafter\r\n", {}},
      {"a line past the limit is cut", longLine + "\r\nnext", {cut, "next"}},
      {"the cut comes before the CR goes",
       std::string(kMaxTextLine - 1, 'x') + "\r\r\n",
       {std::string(kMaxTextLine - 1, 'x')}},
      {"a Ctrl-Z past the cut is cut with the line",
       longLine + "\x1a\r\nnext",
       {cut, "next"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosTextLines(c.bytes), c.lines) << c.what;
  }
}

TEST(DosTextTest, RequiredPastTheEndIsInputPastEndNamingTheText) {
  DosText text("one\r\n", "T.TXT");
  EXPECT_EQ(text.Required(), "one");
  EXPECT_EQ(text.LineNumber(), 1);
  try {
    // The only line is already taken, so this call must throw; the error carries the name given to
    // the constructor.
    text.Required();
    ADD_FAILURE() << "no failure";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, dos::kInputPastEnd);
    EXPECT_EQ(error.detail, "T.TXT: input past end");
  }
}

// Blanks are passed over even between digits, so "1 2" is 12. D marks an exponent as E does, so
// "2D1" is 20; an exponent without digits is ignored and a second point ends the number.
TEST(NumericValueTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12", 12},        {"012", 12},     {"56.0", 56},   {"", 0},
      {"abc", 0},        {"3x", 3},       {" 3", 3},      {"-5", -5},
      {"1 2", 12},       {"\t7\n", 7},    {"1.5E2", 150}, {"2D1", 20},
      {"- 4", -4},       {".5", 0.5},     {"99.5", 99.5}, {"1e", 1},
      {"12 - Click!", 12}, {"+8", 8},     {"1.2.3", 1.2}, {"-", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumericValueTest, HugeNumbersStayFinite) {
  EXPECT_GT(NumericValue("1e999"), 1e300);
  EXPECT_EQ(NumericValue(std::string(100000, '9')) > 0, true);
}

// Each control byte, DEL included, becomes one "?", so the length stays the same.
TEST(TextTest, TerminalSafeLeavesNoControlByte) {
  EXPECT_EQ(TerminalSafe("Eve\x1b]2;title\x07\x1b[2J"), "Eve?]2;title??[2J");
  EXPECT_EQ(TerminalSafe("tab\there\x7f\r\n"), "tab?here???");
  // Code page 437 letters stay as they are.
  EXPECT_EQ(TerminalSafe("Ren\x82 M\x81ller"), "Ren\x82 M\x81ller");
}

TEST(TextTest, CaseTrimNumbersAndFields) {
  EXPECT_EQ(UpperCase("john smith \x82"), "JOHN SMITH \x82");
  // Only spaces are trimmed: the tab stops the trimming from the right.
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  // A number that is not negative gets a blank in the place of its sign, as BASIC prints it.
  EXPECT_EQ(NumberText(5), " 5");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-1), "-1");
  EXPECT_EQ(FitText("abc", 5), "abc  ");
  EXPECT_EQ(FitText("abcdef", 4), "abcd");
  EXPECT_EQ(TwoDigits(7), "07");
}

}  // namespace
}  // namespace tresk
