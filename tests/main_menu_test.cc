/*
 * Plays whole calls through the main menu and checks the bytes sent to the caller and the files
 * left in the game directory. The keys are queued before the call runs, so a script must answer
 * each prompt it will reach, pauses included. How often a prompt or screen was sent then tells
 * which answers were taken. Two tests use WriteBoard followed by RunAsIs, so that a file can be
 * removed from the finished board in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/game_fixture.h"

namespace tresk::testing {
namespace {

// Matches only in calls without colour, where no sequences split the text. Its count is the number
// of times the menu asked.
const std::string kMenuPrompt = "Quit to Board - Your Whim ?] ";
// The parentheses matter: with braces this would be a string of two characters instead of 78.
const std::string kRule78(78, '\xC4');

TEST(MainMenuTest, PromptAndPictureInTheirColours) {
  GameCall call;
  call.drop.graphics = "GR";
  call.Type("Q\r");
  call.Run();
  // 60 minutes on the board, less the door's four: 56 whole minutes left.
  EXPECT_EQ(
      call.SentCount("\x1b[1;34;40m           [\x1b[1;37;40m56\x1b[1;36;40m "
                     "Min Remaining -"
                     "\x1b[1;34;40m (\x1b[1;33;40mQ\x1b[1;34;40m)\x1b[1;33;40m="
                     "\x1b[1;37;40mQuit to Board\x1b[1;33;40m - Your Whim ?"
                     "\x1b[1;34;40m]\x1b[1;37;40m Q\r\n"),
      1);
  // The top edge is 45 columns wide, in the line-drawing bytes of code page 437.
  const std::string top =
      "\xDA" + std::string(4, '\xC4') + "\xC2" + std::string(5, '\xC4') +
      "\xC2" + std::string(21, '\xC4') + "\xC2" + std::string(3, '\xC4') +
      "\xC2" + std::string(6, '\xC4') + "\xBF";
  // The 16 blanks of the indent are sent on black; the blue background starts only where the
  // picture does.
  const std::string picture =
      "\x1b[1;37;40m" + std::string(16, ' ') + "\x1b[1;37;44m";
  // On the menu and again on the quit screen.
  EXPECT_EQ(call.SentCount(picture + top + "\r\n"), 2);
  EXPECT_EQ(
      call.SentCount(picture + "\xC3\xC4\xC4\xC4\xC1\xC4\xC2\xC4\xC4\xC1\xC4"
                               "\xC2\xC4\xC4\xC4\xBA            \xF8 \xBA"),
      2);
  // Sent once, unlike the picture: the quit screen does not repeat the menu's choices.
  EXPECT_EQ(call.SentCount("\x1b[1;34;40m  [\x1b[1;37;40mS\x1b[1;34;40m]"
                           "\x1b[1;36;40m..Safety Deposit Box Section"),
            1);
}

TEST(MainMenuTest, OnlyAWholeLetterInEitherCaseChooses) {
  const struct {
    const char* answer;
    const char* shows;  // a text of the screen chosen, or nothing
  } cases[] = {
      {"i", "Vaild numbers are from 1 to 99!"},
      {"I", "Vaild numbers are from 1 to 99!"},
      {"g", "     The Last Player was.......: Nobody\r\n"},
      {"V", "                              >> The  Tresk <<\r\n"},
      {"b", "Welcome.\r\n"},
      {" I", nullptr},
      {"II", nullptr},
      {"I ", nullptr},
      {"", nullptr},
      {"CRACK", nullptr},
      {"C ", nullptr},
      {"X", nullptr},
  };
  for (const auto& c : cases) {
    GameCall call;
    // The answer, an Enter (the screen's pause, or another empty answer),
    // then Q.
    call.Type(std::string(c.answer) + "\r\rQ\r");
    call.Run();
    // For "i" the spare Enter ends the screen's pause, so the menu asks twice: for i and for Q.
    // For "II" that Enter is an empty answer to the menu, which makes three.
    EXPECT_EQ(call.SentCount(kMenuPrompt), c.shows ? 2 : 3) << c.answer;
    EXPECT_EQ(call.SentCount("Press [ENTER] to continue..."), c.shows ? 1 : 0)
        << c.answer;
    if (c.shows) {
      EXPECT_EQ(call.SentCount(c.shows), 1) << c.answer;
    }
    // Words that merely begin with C, such as CRACK, must not start any dialling.
    EXPECT_EQ(call.SentCount("Dial Right to"), 0) << c.answer;
  }
}

TEST(MainMenuTest, QuitSavesTheLastPlayerAndLogsTheExit) {
  GameCall call;
  call.Type("q\r");
  call.Run();
  // The board starts with Nobody in this file, so the name can only come from this call.
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
  EXPECT_FALSE(call.dir.Exists("news.txt"));
  EXPECT_FALSE(call.dir.Exists("news.ans"));
  std::string log = call.dir.Read("door.log");
  EXPECT_NE(log.find(" * Name of Door...........: The Tresk\r\n"),
            std::string::npos);
  // The exit line has to be the last one in the log.
  EXPECT_TRUE(log.ends_with(" * Normal door exit.......: 10:00:00\r\n"));
  EXPECT_TRUE(call.Sent().ends_with(
      "\r\n                      Thank you you playing The Tresk!\r\n\r\n"
      "\r\n Now Returning to Test Board. . . .\r\n"));
}

TEST(MainMenuTest, QuitOnPortZeroLeavesTheLastPlayerAlone) {
  GameCall call;
  call.drop.port = "COM0:";
  // The answers are pressed at the console here, not typed on the caller's line.
  call.fake.console.PressText("Q\r");
  call.Run();
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");
  EXPECT_TRUE(call.dir.Read("door.log")
                  .ends_with(" * Normal door exit.......: 10:00:00\r\n"));
}

TEST(MainMenuTest, StatsShowTheBoardTheSwitchAndTheContents) {
  // Only the single letter y, in either case, switches the scrambler on; a whole "Yes" leaves it
  // off.
  const struct {
    const char* scrambler;
    const char* shown;
  } cases[] = {{"y", "On!"}, {"Y", "On!"}, {"Yes", "Off..."}, {"N", "Off..."}};
  for (const auto& c : cases) {
    GameCall call;
    // The fourth setting returns as the contents line and the sixth is the switch.
    call.WriteDat({"12", "34", "56", "Fort Knox", "N", c.scrambler, "5", "3"});
    call.Type("G\r\rQ\r");
    call.Run();
    EXPECT_EQ(call.SentCount(kRule78 +
                             "\r\n"
                             "     You are Online with.......: Test Board\r\n"
                             "     Combination Scrambler is..: " +
                             std::string(c.shown) +
                             "\r\n"
                             "     The Main Tresk contains...: Fort Knox\r\n"
                             "     The Last Player was.......: Nobody\r\n" +
                             kRule78 + "\r\n\r\nPress [ENTER]"),
              1)
        << c.scrambler;
  }
}

TEST(MainMenuTest, OpenedTreskTurnsTheCallerAwayTouchingNothing) {
  GameCall call;
  call.WriteBoard();
  call.dir.Write("TRESK.SYS", "open\r\n");
  // Nothing else is read: the game's settings may be missing.
  std::filesystem::remove(call.dir.File("TRESK.DAT"));
  // One Enter is enough: it ends the pause, and the menu is never reached.
  call.Type("\r");
  call.RunAsIs();
  EXPECT_EQ(call.Sent(),
            "\f\r\n\r\n\r\n" + kRule78 +
                "\r\n\r\n"
                "                         The Tresk has been OPENED!\r\n\r\n"
                "                   Please ask the Sysop to reset the "
                "game.\r\n\r\n\r\n" +
                kRule78 +
                "\r\n\r\n\r\n\r\n"
                "Press [ENTER] to continue...\r\n"
                "\r\n Now Returning to Test Board. . . .\r\n");
  EXPECT_EQ(call.dir.Read("TRESK.SYS"), "open\r\n");
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");
  EXPECT_EQ(call.dir.Read("door.log"), "");
  // The removed settings file would have shown up here as an error, had the call tried to read it.
  EXPECT_EQ(call.ErrorNumber(), 0);
  EXPECT_FALSE(call.dir.Exists("news.txt"));
}

// Lines are numbered from 1 and each ends in CR LF; zero lines give an empty text.
std::string Bulletin(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "Line " + std::to_string(n) + "\r\n";
  return text;
}

TEST(BulletinTest, PausesAfterEveryTwentyLines) {
  GameCall call;
  call.dir.Write("tresk.bul", "\x1b[1;31mRed\r\n" + Bulletin(44));
  // After B come three Enters: one for each of the two More prompts and one for the closing pause.
  call.Type("B\r\r\r\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount("More: "), 2);
  EXPECT_EQ(call.SentCount("Line 19\r\nMore: "), 1);  // the 20th line
  EXPECT_EQ(call.SentCount("Line 39\r\nMore: "), 1);  // the 40th
  // Shown exactly as it stands, colour sequence and all.
  EXPECT_EQ(call.SentCount("\r\n\x1b[1;31mRed\r\nLine 1\r\n"), 1);
  EXPECT_EQ(call.SentCount("Line 44\r\n\r\nPress [ENTER]"), 1);
  EXPECT_EQ(call.SentCount(kMenuPrompt), 2);
}

TEST(BulletinTest, NonStopAtTheFirstPauseShowsTheRest) {
  GameCall call;
  call.dir.Write("tresk.bul", Bulletin(45));
  // The n answers the first More prompt, the next Enter the closing pause. Without it, 45 lines
  // would bring a second More.
  call.Type("B\rn\r\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount("More: "), 1);
  EXPECT_EQ(call.SentCount("Line 45\r\n\r\nPress [ENTER]"), 1);
  EXPECT_EQ(call.SentCount(kMenuPrompt), 2);
}

TEST(BulletinTest, EmptyShowsThePauseAndMissingIsAFailure) {
  GameCall empty;
  empty.dir.Write("tresk.bul", "");
  empty.Type("B\r\rQ\r");
  empty.Run();
  EXPECT_EQ(empty.SentCount("\f\r\n\r\n\r\nPress [ENTER]"), 1);

  GameCall missing;
  missing.WriteBoard();
  std::filesystem::remove(missing.dir.File("tresk.bul"));
  // No further keys are needed, because the failure ends the call.
  missing.Type("B\r");
  missing.RunAsIs();
  EXPECT_EQ(missing.ErrorNumber(), 53);
  EXPECT_EQ(missing.SentCount("Press [ENTER]"), 0);
  // The name is written on quitting, and this call never gets that far.
  EXPECT_EQ(missing.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");
}

TEST(MainMenuTest, BoxSectionComesBackToTheMenu) {
  GameCall call;
  // The first Q leaves the box section and the second quits the menu; seeing the menu prompt twice
  // proves the first did not end the call.
  call.Type("S\rQ\rQ\r");
  call.Run();
  EXPECT_EQ(call.SentCount(kMenuPrompt), 2);
  EXPECT_EQ(call.SentCount("..Safety Deposit Box List"), 1);
  EXPECT_EQ(call.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
}

}  // namespace
}  // namespace tresk::testing
