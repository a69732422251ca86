/*
 * Runs AppendNewsEntry against a started door in its own directory, then reads back the plain and
 * ANSI news files and compares whole contents with frames built by the test helpers. Widths and
 * colour codes are also checked as literals, so those checks don't rest on the helpers. The
 * remaining cases cover existing file contents, a local run and a file that cannot be opened.
 */
#include "door/news.h"

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "tests/support/game_fixture.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

NewsEntry Entry(const std::vector<std::string>& lines) {
  NewsEntry entry;
  for (size_t i = 0; i < lines.size(); ++i) entry.Set(i + 1, lines[i]);
  return entry;
}

const std::vector<std::string> kWin = {
    "John Smith From: Springfield, IL", "OPENED The Tresk! on: 03-14-1996",
    "Number of Attempts:  2", "The thief was able to make off with...",
    "A bag of gold"};

TEST(NewsEntryTest, PlainFrameIsTheBoltedPlateByteForByte) {
  StartedDoor t;
  AppendNewsEntry(*t.door, Entry(kWin));
  std::string plain = t.dir.Read("news.txt");
  EXPECT_EQ(plain, PlainNewsFrame(kWin));
  // Every line of the plate is 66 characters wide.
  size_t start = 0;
  for (int n = 1; n <= 7; ++n) {
    size_t end = plain.find("\r\n", start);
    EXPECT_EQ(end - start, 66u) << n;
    start = end + 2;
  }
  // Seven rows of 66 characters plus CR LF put start at 7 * 68 = 476. Comparing the whole
  // remainder also proves that nothing follows the spacer line.
  EXPECT_EQ(plain.substr(start), " \r\n");
}

TEST(NewsEntryTest, AnsiFrameIsTheSamePlateInWhiteOnBlue) {
  StartedDoor t;
  AppendNewsEntry(*t.door, Entry(kWin));
  std::string ansi = t.dir.Read("news.ans");
  EXPECT_EQ(ansi, AnsiNewsFrame(kWin));
  EXPECT_TRUE(ansi.starts_with("  \x1b[1;37;44m\xDA\xC4"));
  // The background returns to black before the line break, so the blue ends with the plate.
  EXPECT_TRUE(ansi.ends_with("\xD9\x1b[1;37;40m\r\n\x1b[40m \x1b[0m\r\n"));
}

TEST(NewsEntryTest, AppendsAfterWhatIsThereAndCutsLongLines) {
  StartedDoor t;
  t.dir.Write("news.txt", "old news\r\n");
  // At 70 letters the name alone is wider than the 66-column plate, so nothing of " From: Far
  // away" may appear.
  const std::string longName(70, 'N');
  AppendNewsEntry(*t.door, Entry({longName + " From: Far away"}));
  AppendNewsEntry(*t.door, Entry({"second"}));
  EXPECT_EQ(t.dir.Read("news.txt"),
            "old news\r\n" + PlainNewsFrame({longName, "", "", "", ""}) +
                PlainNewsFrame({"second", "", "", "", ""}));
}

TEST(NewsEntryTest, ABoardLineWithoutItsEndIsEndedBeforeTheFrame) {
  StartedDoor t;
  t.dir.Write("news.txt", "Board news");
  // The trailing 0x1A is the DOS end-of-file mark. It must be gone afterwards, with CR LF in its
  // place, since a DOS reader could stop there and miss the new frame.
  t.dir.Write("news.ans", "\x1b[0mBoard news\x1a");
  AppendNewsEntry(*t.door, Entry(kWin));
  EXPECT_EQ(t.dir.Read("news.txt"), "Board news\r\n" + PlainNewsFrame(kWin));
  EXPECT_EQ(t.dir.Read("news.ans"),
            "\x1b[0mBoard news\r\n" + AnsiNewsFrame(kWin));
}

TEST(NewsEntryTest, LocalTestRunWritesNeitherFile) {
  StartedDoor t({.remote = false});
  AppendNewsEntry(*t.door, Entry(kWin));
  EXPECT_FALSE(t.dir.Exists("news.txt"));
  EXPECT_FALSE(t.dir.Exists("news.ans"));
}

TEST(NewsEntryTest, ANewsFileThatCannotBeOpenedIsAFailure) {
  StartedDoor t;
  // Opening a file for writing does not create missing directories, so this path fails.
  t.door->node.config.ansiNewsFile = "no/such/dir/news.ans";
  EXPECT_THROW(AppendNewsEntry(*t.door, Entry(kWin)), DosError);
}

}  // namespace
}  // namespace tresk::testing
