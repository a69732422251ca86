/*
 * Drives whole calls of the main game and checks the text sent, the sysop's screen and the files
 * left behind. The tests rely on a default set-up with the combination 12 34 56, an alarm limit of
 * 5 and a closed Tresk, and rewrite the settings where they need others. Answers joined by
 * semicolons serve several prompts in a row. After a miss the caller may go on, or answer N and
 * leave a failure entry to be written when the call ends; a win or the alarm ends the call itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/game_fixture.h"

namespace tresk::testing {
namespace {

const std::string kClick = " - Click! Got it!";
const std::string kMainPrompt = "Quit to Board - Your Whim ?] ";
const std::string kCaller = "John Smith From: Springfield, IL";

std::string DiallingLines(const std::array<std::string, 3>& shown) {
  return " Dialing Right...: " + shown[0] +
         "\r\n Dialing Left....: " + shown[1] +
         "\r\n Dialing Right...: " + shown[2] + "\r\n";
}

std::string LastCombinationLines(const std::array<std::string, 3>& shown) {
  return "    1 - [" + shown[0] + "]\r\n    2 - [" + shown[1] +
         "]\r\n    3 - [" + shown[2] + "]\r\n";
}

TEST(CrackTreskTest, EachEntryIsJudgedAndShownOnItsOwn) {
  // Entries are read as numbers from 1 to 99, fractions included, so 0.5 and 99.5 are both off the
  // dial, as is abc. 012 hits 12, 34.0 and 3.4e1 hit 34, and 12abc hits 12. The text is shown as
  // typed, blanks kept, but in capitals.
  const struct {
    std::array<std::string, 3> typed;
    // A miss on one number does not silence the others: 12, 30, 56 clicks on the first and third.
    // The third dial has its own wording for a number that is too high, as with 100 or 99.5, but
    // shares the common one for -5.
    std::array<std::string, 3> shown;
  } cases[] = {
      {{"12", "30", "56"}, {"12" + kClick, "30", "56" + kClick}},
      {{"", "100", "100"},
       {"Number not on Dial!", "Number off the Dial!", "Number off Dial!"}},
      {{"100", "0", "-5"},
       {"Number off the Dial!", "Number off the Dial!",
        "Number off the Dial!"}},
      {{"abc", "0.5", "99.5"},
       {"Number off the Dial!", "Number off the Dial!", "Number off Dial!"}},
      {{"012", "34.0", "7"}, {"012" + kClick, "34.0" + kClick, "7"}},
      {{"12abc", " 3.4e1", "99"}, {"12ABC" + kClick, " 3.4E1" + kClick, "99"}},
      {{"1", "", "56 "}, {"1", "Number not on Dial!", "56 " + kClick}},
  };
  for (const auto& c : cases) {
    GameCall call;
    // Fail, play again, fail with ones, decline, quit.
    call.Type("C\r" + c.typed[0] + "\r" + c.typed[1] + "\r" + c.typed[2] +
              "\rY\r1\r1\r1\rN\rQ\r");
    call.Run();
    const std::string label = c.typed[0] + "|" + c.typed[1] + "|" + c.typed[2];
    EXPECT_EQ(call.SentCount(
                  DiallingLines(c.shown) +
                  "\r\n    The Tresk is still closed!   55 Min. Remaining"),
              1)
        << label;
    // The next attempt lists them as the last combination.
    EXPECT_EQ(call.SentCount(LastCombinationLines(c.shown)), 1) << label;
    // Only the first attempt has no earlier numbers to list, so this block comes once although two
    // attempts were made.
    EXPECT_EQ(
        call.SentCount(LastCombinationLines({"None...", "None...", "None..."})),
        1)
        << label;
    EXPECT_EQ(call.dir.Read("TRESK.SYS"), "CLOSED\r\n") << label;
  }
}

TEST(CrackTreskTest, BrokenStethoscopeGivesNoClicks) {
  GameCall call;
  // The first N breaks the stethoscope and 5 is the alarm limit. 12 and 56 are right, yet neither
  // line shows a click.
  call.WriteDat("N", "N", 5);
  call.Type("C;12;30;56\rN\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount("    Your Stethoscope is: Broke...\r\n"), 1);
  EXPECT_EQ(call.SentCount(DiallingLines({"12", "30", "56"})), 1);
  EXPECT_EQ(call.SentCount("Click"), 0);
}

TEST(CrackTreskTest, AttemptScreenAndTheSysopsCombination) {
  GameCall call;
  call.drop.graphics = "GR";
  call.Type("C;1;2;3\rN\rQ\r");
  call.Run();
  const std::string yellow = "\x1b[1;33;40m";
  const std::string cyan = "\x1b[1;36;40m";
  const std::string white = "\x1b[1;37;40m";
  const std::string blue = "\x1b[1;34;40m";
  EXPECT_EQ(
      call.SentCount(
          "\f\r\n\r\n" + yellow + "                         Alarm set for " +
          cyan + " 5" + yellow + " attempts.\r\n\r\n" + white +
          "    The Last Combination you attempted was...  \r\n" + cyan +
          "    1 - [" + white + "None..." + cyan + "]\r\n" + cyan +
          "    2 - [" + white + "None..." + cyan + "]\r\n" + cyan +
          "    3 - [" + white + "None..." + cyan + "]\r\n" + yellow +
          "    Your Stethoscope is: " + white + "Working!\r\n" + yellow +
          "    Attempt Number.....: " + white + " [1]\r\n" + blue +
          std::string(78, '\xC4') + "\r\n\r\n" + cyan + " Dial Right to" +
          white + "...: 1\r\n" + cyan + " Dial Left to" + white +
          "....: 2\r\n" + cyan + " Dial Right to" + white + "...: 3\r\n" +
          yellow + " Dialing Right...: " + cyan + "1\r\n"),
      1);
  EXPECT_EQ(call.SentCount("\r\n" + cyan + "    The Tresk is still closed!  " +
                           white + " 55 Min. Remaining" + cyan +
                           " - Play again?" + blue + " [" + yellow + "Y/n" +
                           blue + "] " + white + "N\r\n"),
            1);
  // The combination goes to the sysop's screen, which is checked apart from the text sent to the
  // caller.
  EXPECT_TRUE(
      call.ScreenShowed(" Combination: [12] [34] [56] Date: 03-14-1996"));
}

TEST(CrackTreskTest, PlayAgainTakesYesEmptyAndNoAndRepeatsOtherwise) {
  // An empty answer counts as yes, the capital in [Y/n]. YES and maybe are not single letters, so
  // the same question comes again without a new attempt, and N then ends that game.
  const struct {
    const char* answer;
    const char* rest;  // what ends the call from there
    int questions;
    bool secondAttempt;
  } cases[] = {
      {"Y", "1\r1\r1\rN\rQ\r", 2, true}, {"y", "1\r1\r1\rN\rQ\r", 2, true},
      {"", "1\r1\r1\rN\rQ\r", 2, true},  {"n", "Q\r", 1, false},
      {"maybe", "N\rQ\r", 2, false},     {"YES", "N\rQ\r", 2, false},
  };
  for (const auto& c : cases) {
    GameCall call;
    call.Type("C;1;1;1\r" + std::string(c.answer) + "\r" + c.rest);
    call.Run();
    EXPECT_EQ(call.SentCount(" - Play again? [Y/n] "), c.questions) << c.answer;
    EXPECT_EQ(call.SentCount("The Tresk is still closed!"),
              c.secondAttempt ? 2 : 1)
        << c.answer;
    EXPECT_EQ(call.SentCount("Attempt Number.....:  [2]"),
              c.secondAttempt ? 1 : 0)
        << c.answer;
    EXPECT_EQ(call.SentCount(kMainPrompt), 2) << c.answer;
  }
}

TEST(CrackTreskTest, DecliningTwiceThenQuittingLeavesOneEntryOfTheLastCount) {
  GameCall call;
  // Attempts 1 and 2 belong to the first game and 3 to the second, as the count runs on through
  // the call. The second N replaces the pending entry, so a single entry with the count 3 is
  // written at the end.
  call.Type("C;1;1;1\rY\r1\r1\r1\rN\rC;1;1;1\rN\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount("Attempt Number.....:  [3]"), 1);
  const std::vector<std::string> entry = {kCaller, "Failed to OPEN The Tresk!",
                                          "03-14-1996",
                                          "Number of Attempts:  3", ""};
  EXPECT_EQ(call.dir.Read("news.txt"), PlainNewsFrame(entry));
  EXPECT_EQ(call.dir.Read("news.ans"), AnsiNewsFrame(entry));
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
}

TEST(CrackTreskTest, PlayingWithoutDecliningLeavesNoEntry) {
  GameCall call;
  call.WriteDat("Y", "N", 1);
  // A failure entry comes from answering N. Here Y leads straight into the alarm at a limit of 1,
  // so there is none to write, though the caller is still recorded in LASTPLAY.DAT.
  call.Type("C;1;1;1\rY\r\rQ\r");  // the alarm ends the second try
  call.Run();
  EXPECT_FALSE(call.dir.Exists("news.txt"));
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
}

TEST(CrackTreskTest, ScrambledCombinationIsPlayedShownAndPublished) {
  GameCall call;
  call.WriteDat({"99", "99", "99", "x", "Y", "Y", "5", "3"});
  // The numbers drawn lie between 1 and 98, so 99 cannot hit one by chance and the attempt is sure
  // to fail.
  call.Type("C;99;99;99\rN\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount("99" + kClick),
            0);  // TRESK.DAT's numbers play no part
  std::string news = call.dir.Read("news.txt");
  const std::string label = "The Real Combination was: ";
  size_t at = news.find(label);
  ASSERT_NE(at, std::string::npos);
  int a = 0, b = 0, c = 0;
  // %d skips the blanks around the numbers. The whole entry is then rebuilt from what was read,
  // which also checks the spacing.
  ASSERT_EQ(
      std::sscanf(news.c_str() + at + label.size(), "%d %d %d", &a, &b, &c), 3);
  for (int number : {a, b, c}) {
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 98);
  }
  EXPECT_EQ(news,
            PlainNewsFrame({kCaller, "Failed to OPEN The Tresk!", "03-14-1996",
                            "Number of Attempts:  1",
                            label + " " + std::to_string(a) + "  " +
                                std::to_string(b) + "  " + std::to_string(c)}));
  // The sysop saw the same numbers while the caller dialled.
  EXPECT_TRUE(call.ScreenShowed(" Combination: [" + std::to_string(a) + "] [" +
                                std::to_string(b) + "] [" + std::to_string(c) +
                                "]"));
}

TEST(TreskAlarmTest, GoesOffWhenTheLimitIsUsedUp) {
  GameCall call;
  call.WriteDat("Y", "N", 3);
  // Each Y asks for another attempt. The third finds all 3 used up and brings the notice in place
  // of a fourth, and the last carriage return ends its pause.
  call.Type("C;1;1;1\rY\r2;2;2\rY\r3;3;3\rY\r\r");
  call.Run();
  EXPECT_EQ(call.SentCount("Alarm set for  3 attempts."), 3);
  EXPECT_EQ(call.SentCount("Attempt Number.....:  [3]"), 1);
  EXPECT_EQ(call.SentCount("Attempt Number.....:  [4]"), 0);
  // Line 4 of the notice, beside the door.
  EXPECT_EQ(
      call.SentCount("\xC3\xC4\xC1\xC4\xC4\xC2\xC4\xC4\xC4\xC1\xC4\xC4\xC4"
                     "\xC4\xBA    TRESK    \xBA\xC4\xC4\xC2\xC4\xC1\xC4\xC4"
                     "\xC4\xC4\xC2\xC4\xC4\xC4\xB4    allow only  3\r\n"),
      1);
  EXPECT_TRUE(call.Sent().ends_with(
      "\r\n     Thank you for playing The Tresk !     \r\n\r\n"
      "Press [ENTER] to continue...\r\n\r\n Now Returning to Test Board. . . "
      ".\r\n"));
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
  // The call starts at 10:00:00, so three attempts took 18 seconds, 6 for each.
  EXPECT_TRUE(call.dir.Read("door.log")
                  .ends_with(" * Normal door exit.......: 10:00:18\r\n"));
}

TEST(TreskAlarmTest, ALimitOfZeroOrLessSoundsBeforeAnyAttempt) {
  for (int limit : {0, -1}) {
    GameCall call;
    call.WriteDat("Y", "N", limit);
    call.Type("C\r\r");
    call.Run();
    EXPECT_EQ(call.SentCount("Alarm set for"), 0) << limit;
    EXPECT_EQ(call.SentCount(" allow only " +
                             std::string(limit == 0 ? " 0" : "-1") + "\r\n"),
              1)
        << limit;
    EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
  }
}

TEST(TreskAlarmTest, DeclinedEntryIsWrittenWhenTheAlarmEndsTheCall) {
  GameCall call;
  call.WriteDat("Y", "N", 1);
  // N leaves an entry pending after the first game. Choosing C again meets a limit of 1 already
  // used up, and the alarm that ends the call writes the entry, still with one attempt.
  call.Type("C;1;1;1\rN\rC\r\r");
  call.Run();
  EXPECT_EQ(call.dir.Read("news.txt"),
            PlainNewsFrame({kCaller, "Failed to OPEN The Tresk!", "03-14-1996",
                            "Number of Attempts:  1", ""}));
}

const std::vector<std::string> kWinEntry(int attempts) {
  return {kCaller, "OPENED The Tresk! on: 03-14-1996",
          "Number of Attempts:  " + std::to_string(attempts),
          "The thief was able to make off with...", "A bag of gold"};
}

TEST(TreskWinTest, OpensTheTreskAndPublishesTheChampion) {
  GameCall call;
  call.Type("C;12;34;56.0\r\r");
  call.Run();
  EXPECT_EQ(call.SentCount(
                DiallingLines({"12" + kClick, "34" + kClick, "56.0" + kClick})),
            1);
  EXPECT_EQ(
      call.SentCount(
          "\f\r\n\r\n\r\n   " + std::string(28, '\xC4') +
          "\r\n        The Tresk is now...\r\n              OPEN!!\r\n   " +
          std::string(28, '\xC4') +
          "\r\n   The New Champ is...\r\n   John Smith\r\n   " +
          std::string(28, '\xC4') +
          "\r\n   The Tresk contains...\r\n   A bag of gold\r\n   " +
          std::string(28, '\xC4') +
          "\r\n   The Sysop has been notified!\r\n   " +
          std::string(28, '\xC4') + "\r\n\r\n\r\n\r\n   Press [ENTER]"),
      1);
  // The three turns of the dial and the moment before the win screen.
  EXPECT_EQ(call.fake.clock.Elapsed(), 7000);
  EXPECT_EQ(call.dir.Read("TRESK.SYS"), "OPEN\r\n");
  EXPECT_EQ(call.dir.Read("news.txt"), PlainNewsFrame(kWinEntry(1)));
  EXPECT_EQ(call.dir.Read("news.ans"), AnsiNewsFrame(kWinEntry(1)));
  // A win leaves the last player's file as it was; in the tests above, calls that end without a
  // win put the caller's name there.
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");
  EXPECT_TRUE(call.dir.Read("door.log")
                  .ends_with(" * Normal door exit.......: 10:00:07\r\n"));
  EXPECT_TRUE(call.Sent().ends_with(
      "\xD9\r\n\r\n\r\n Now Returning to Test Board. . . .\r\n"));
}

TEST(TreskWinTest, ReplacesAnEntryPendingFromADeclinedGame) {
  GameCall call;
  // 5 is not 56, so the first game fails and leaves an entry pending. The win on the second
  // attempt takes its place, so news.txt holds the win alone, with the count at 2.
  call.Type("C;012;34;5\rN\rC;12;34;56\r\r");
  call.Run();
  EXPECT_EQ(call.dir.Read("news.txt"), PlainNewsFrame(kWinEntry(2)));
}

TEST(TreskWinTest, LocalTestRunShowsTheWinAndWritesNothing) {
  GameCall call;
  call.fake.console.PressText("C;12;34;56\r");
  call.fake.console.PressText("\r", 20000);  // while the win screen waits
  call.Run({"LOCAL"});
  EXPECT_TRUE(call.ScreenShowed("              OPEN!!"));
  EXPECT_TRUE(call.ScreenShowed("   Local Test Mode"));
  // Unlike a local crack of a deposit box, which does change the box file, a local win leaves
  // TRESK.SYS closed and the news, log and last player untouched.
  EXPECT_EQ(call.dir.Read("TRESK.SYS"), "CLOSED\r\n");
  EXPECT_FALSE(call.dir.Exists("news.txt"));
  EXPECT_FALSE(call.dir.Exists("news.ans"));
  EXPECT_FALSE(call.dir.Exists("door.log"));
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");
}

}  // namespace
}  // namespace tresk::testing
