// Fitting a table of text to a terminal's width.

#include "utility/text_table.h"

#include <gtest/gtest.h>

namespace tresk {
namespace {

// The dots count towards the width. At 14, eleven bytes are left for the path's end,
// "odes/node12", and the cut moves on to the slash; a name without one is cut anywhere. At 4, the
// one byte left would be half of the e-acute, so only the dots stay.
TEST(TextTable, ElidingKeepsTheRightEndAndWholeCharacters) {
  struct Case {
    const char* text;
    size_t width;
    bool keepEnd;
    const char* shown;
  } const cases[] = {
      {"/bbs/node1", 10, true, "/bbs/node1"},
      {"/srv/bbs/nodes/node12", 14, true, ".../node12"},
      {"/srv/bbs/nodes/node12", 11, true, ".../node12"},
      {"nodename1234", 8, true, "...e1234"},
      {"Sam Spade of Frisco", 10, false, "Sam Spa..."},
      {"Caf\xc3\xa9 Owner", 8, false, "Caf\xc3\xa9..."},
      {"Caf\xc3\xa9 Owner", 7, false, "Caf..."},
      {"/x/Caf\xc3\xa9", 5, true, "...\xc3\xa9"},
      {"/x/Caf\xc3\xa9", 4, true, "..."},
      {"anything", 2, false, ".."},
  };
  for (const Case& c : cases) {
    std::string shown = Elided(c.text, c.width, c.keepEnd);
    EXPECT_EQ(shown, c.shown) << c.text << " in " << c.width;
    // Widths are counted in bytes, so a UTF-8 letter of two bytes takes two.
    EXPECT_LE(shown.size(), c.width) << c.text;
  }
}

TEST(TextTable, TheWidestShrinkableColumnsGiveWayFirst) {
  std::vector<TableColumn> columns = {
      {"PID"}, {"NODE", 8, true}, {"NAME", 6}, {"WHERE"}};
  std::vector<std::vector<std::string>> rows = {
      {"1234", "/a/long/way/to/node1", "A Long Name Here", "boxes"}};
  std::vector<std::string> wide = LaidOut(columns, rows);
  EXPECT_EQ(wide[1], "1234  /a/long/way/to/node1  A Long Name Here  boxes");
  // The full widths 4, 20, 16 and 5 with three gaps of two make 51. To reach 36, NODE goes to 10
  // and NAME to 11.
  std::vector<std::string> fitted = LaidOut(columns, rows, 36);
  EXPECT_EQ(fitted[0], "PID   NODE        NAME         WHERE");
  EXPECT_EQ(fitted[1], "1234  .../node1   A Long N...  boxes");
  // Past every column's narrowest, any column gives way, down to its
  // header.
  std::vector<std::string> tight = LaidOut(columns, rows, 22);
  // Header widths 3, 4, 4 and 5 plus the gaps make exactly 22.
  EXPECT_EQ(tight[0], "PID  NODE  NAME  WHERE");
  EXPECT_EQ(tight[1], "...  ...1  A...  boxes");
}

}  // namespace
}  // namespace tresk
