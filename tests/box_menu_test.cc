/*
 * Drives the box section's menu, its banner and one whole call from the main menu, with all
 * answers typed ahead. The plain screens are compared byte for byte, while the colour checks look
 * at chosen stretches of the ANSI output. The last test goes through the complete game instead of
 * the section alone, because the news entry it checks is read after the call has ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "boxes/box_banner.h"
#include "formats/text.h"
#include "tests/support/box_fixture.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// The minutes are part of the match: a call set up with another time left would count no prompts
// at all.
const char kPrompt[] = "                 [56 Min Remaining (Q)=Quit - Your Whim ?] ";

// Ends at the prompt without a line break, so a test can append the echoed answer, which keeps the
// case it was typed in.
std::string PlainMenu() {
  return "\f\r\n\r\n\r\n\r\n" + PlainBanner() + "\r\n\r\n" +
         "       [C]..Crack Box  [Q]..Quit to Menu  [S]..Safety Deposit Box "
         "List\r\n"
         "                        [O]..Open Safety Deposit Box\r\n\r\n\r\n" +
         kPrompt;
}

TEST(BoxMenuTest, MenuScreenAndQuitReturnToTheMainMenu) {
  BoxTestCall call;
  call.Type("q\r");
  EXPECT_FALSE(call.RunSection());  // returned, the call goes on
  EXPECT_EQ(call.Sent(), PlainMenu() + "q\r\n");
}

TEST(BoxMenuTest, PromptColoursInAnsiMode) {
  BoxTestCall call({.graphics = "G"});
  call.Type("Q\r");
  call.RunSection();
  // Each sequence sets bold, the foreground and a black background together.
  const std::string blue = "\x1b[1;34;40m", white = "\x1b[1;37;40m",
                    cyan = "\x1b[1;36;40m", yellow = "\x1b[1;33;40m";
  std::string prompt = blue + "                 [" + white + "56" + cyan +
                       " Min Remaining " + blue + "(" + yellow + "Q" + blue +
                       ")" + yellow + "=" + white + "Quit" + yellow +
                       " - Your Whim ?" + blue + "]" + white + " Q\r\n";
  EXPECT_TRUE(call.Sent().ends_with(prompt)) << call.Sent();
  EXPECT_NE(call.Sent().find(blue + "       [" + white + "C" + blue + "]" +
                             cyan + "..Crack Box" + blue + "  [" + white +
                             "Q" + blue + "]" + yellow + "..Quit to Menu"),
            std::string::npos);
}

TEST(BoxMenuTest, AnswersAreWholeLinesInEitherCase) {
  // No BOX.DAT: S shows the no-boxes screen, whose pause takes a line.
  BoxTestCall call;
  // The return after "s" goes to the pause of the no-boxes screen; if the pause left it, the menu
  // would read it as one more empty answer and the prompt would come seven times.
  call.Type(" S\rSS\rs\r\rx\r\rQ\r");
  EXPECT_FALSE(call.RunSection());
  EXPECT_EQ(call.SentCount("No Safety Deposit Box in Tresk..."), 1);
  // " S", "SS", "s" (then its list), "x", the empty line and "Q".
  EXPECT_EQ(call.SentCount(kPrompt), 6);
  EXPECT_FALSE(call.started.dir.Exists("BOX.DAT"));
}

// The plain banner as recorded, from the code page 437 byte values.
std::string RecordedPlainBanner() {
  // Every line is 61 columns wide after the indent, for example 1 + 59 + 1 for the top edge and 1
  // + 18 + 22 + 19 + 1 for the title.
  const std::string indent(8, ' ');
  auto line = [&](const std::string& bytes) { return indent + bytes + "\r\n"; };
  const std::string side = "\xB3 \xB3";
  const std::string sideEnd = "\xB3 \xB3";
  const std::string blank = side + std::string(55, ' ') + sideEnd;
  const std::string plate15(15, ' ');
  return line("\xD5" + std::string(59, '\xCD') + "\xB8") +
         line("\xB3 \xDA" + std::string(55, '\xC4') + "\xBF \xB3") +
         line(blank) +
         line(side + plate15 + "\xD5" + std::string(23, '\xCD') + "\xB8" +
              plate15 + sideEnd) +
         line(side + plate15 + "\xD4" + std::string(23, '\xCD') + "\xBE" +
              plate15 + sideEnd) +
         line(blank) +
         line("\xB3 \xC0" + std::string(55, '\xC4') + "\xD9 \xB3") +
         line("\xB3" + std::string(18, ' ') + "* Safety Deposit Box *" +
              std::string(19, ' ') + "\xB3") +
         line("\xC0" + std::string(59, '\xC4') + "\xD9");
}

TEST(BoxMenuTest, BannerIsNineFramedLines) {
  BoxTestCall call;
  call.Run([](BoxCall& g) { BoxSectionBanner(g.door); });
  EXPECT_EQ(call.Sent(), RecordedPlainBanner());
  // Graphics are chosen when the call is set up, so colour needs a second call.
  BoxTestCall ansi({.graphics = "G"});
  ansi.Run([](BoxCall& g) { BoxSectionBanner(g.door); });
  // The indent stays on black (40) and the blue background (44) begins only with the frame.
  EXPECT_TRUE(ansi.Sent().starts_with(
      "\x1b[1;37;40m        \x1b[1;37;44m\xD5\xCD\xCD"))
      << ansi.Sent();
}

TEST(BoxMenuTest, WholeCallPublishesTheLastQuitWhenTheCallerLeaves) {
  TestCall call;
  // Neither combination contains a 9, so 9;9;9;9 misses on both boxes.
  call.dir.Write("BOX.DAT", ClosedBox("Alice", "1111").ToBytes() +
                                ClosedBox("Bob", "0042").ToBytes());
  // From the main menu into the section, a miss and a quit on box 1, then
  // on box 2, back to the main menu and out of the game.
  call.Type("S\rC\r1\r9;9;9;9\rQ\rC\r2\r9;9;9;9\rQ\rQ\rQ\r");
  EXPECT_EQ(call.Run(), 0);
  std::string news = call.dir.Read("news.txt");
  // The quit on box 1 must leave no entry, since the later one on box 2 takes its place.
  EXPECT_EQ(news.find("Failed to Crack Safety Deposit Box Number:  1"),
            std::string::npos);
  size_t entry = news.find("Failed to Crack Safety Deposit Box Number:  2");
  ASSERT_NE(entry, std::string::npos) << news;
  // Searching from one past the entry skips the entry itself, so any hit would be a second
  // failure.
  EXPECT_EQ(news.find("Failed to", entry + 1), std::string::npos);
  EXPECT_NE(news.find(FitText("Box Owner: BOB", 53)), std::string::npos);
  // Two records of 175 bytes: the failed attempts neither add nor drop a box.
  EXPECT_EQ(call.dir.Read("BOX.DAT").size(), 350u);
}

}  // namespace
}  // namespace tresk::testing
