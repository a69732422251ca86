/*
 * Plays the deposit-box game through scripted calls and checks what the caller was sent, what the
 * box file holds and what news was left. Answers are queued before the run, each ended by a
 * carriage return, so a test's string must follow the prompts in their exact order. Some tests
 * enter the crack screen directly with a box record, others go through the section menu with three
 * boxes on file. The state in call.boxes, such as the last number, the limit flag and the pending
 * news entry, outlives a single screen.
 */
#include "boxes/crack_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "boxes/crack_endings.h"
#include "formats/text.h"
#include "tests/support/box_fixture.h"

namespace tresk::testing {
namespace {

const char kPause[] = "Press [ENTER] to continue...";
const char kLimit[] = "You have reached the limit of attempts....";
const char kOpened[] = ">> BOX HAS BEEN OPENED ! <<";
const char kFiring[] = "Please Wait While I Fire the Security Guard...";

const std::string kRule(78, '\xC4');

// Bob is box 2, and his combination starts with zeros, so a right guess has to work for digits
// that make a number as small as 42.
void WriteThreeBoxes(BoxTestCall& call) {
  call.WriteBoxes({ClosedBox("Alice", "1111"), ClosedBox("Bob", "0042"),
                   ClosedBox("Carol", "9876")});
}

std::string Digit(int k) {
  return "Number must be 0 thru 9..[" + std::to_string(k) + "]...: ";
}

std::array<std::string, 5> Lines(const std::array<const char*, 5>& texts) {
  std::array<std::string, 5> lines;
  // The entry's lines are held at a width of 53, so expected texts need the same fitting before
  // whole arrays can be compared.
  for (int i = 0; i < 5; ++i) lines[i] = FitText(texts[i], 53);
  return lines;
}

std::array<std::string, 5> FailureForBob() {
  return Lines({"JOHN SMITH From: Springfield, IL",
                "Failed to Crack Safety Deposit Box Number:  2",
                "Box Owner: BOB", "03-14-1996",
                "The Security Guard will keep his job one more day... "});
}

TEST(CrackBoxTest, CrackScreenAndMiss) {
  BoxTestCall call;
  BoxRecord bob = ClosedBox("Bob", "0042", "  a ruby ");
  // The digits 0, 0, 0 and 7 make 0007, which is kept as the number 7 and misses 0042; Q then
  // declines another attempt.
  call.Type("0\r0\r0\r7\rQ\r");
  call.Run([&bob](BoxCall& g) { CrackBoxScreen(g, 2, bob); });
  EXPECT_EQ(call.Sent(),
            "\f\r\n\r\n" + kRule + "\r\n" + "Box Number..: [ 2]\r\n" +
                "Owner.......: " + bob.owner + "\r\n" +
                "Box Contains: " + bob.contents + "\r\n" +
                "Max Attempts:  3\r\n" +
                "Attempt.....: [1]  Your Last Number was:  0\r\n" + kRule +
                "\r\n\r\n" + "Enter Combination Number 4 Digets.\r\n\r\n" +
                Digit(1) + "0\r\n" + Digit(2) + "0\r\n" + Digit(3) + "0\r\n" +
                Digit(4) + "7\r\n" + kRule + "\r\n" + "\r\n" +
                std::string(33, ' ') + "Not this time....\r\n" +
                "                       [P] - Play Again   [Q] - Quit\r\n\r\n" +
                "                      [56  Min Remaining - Your Whim ?] Q\r\n");
  // The sysop sees the box's combination; the caller never does.
  EXPECT_EQ(call.started.Row(1).substr(0, 42),
            " Box Number..:  2      Combination..: 0042");
  EXPECT_EQ(call.boxes.lastNumber, 7);
}

TEST(CrackBoxTest, DigitAndPlayAgainPromptsRepeatOnOtherAnswers) {
  BoxTestCall call;
  // The first digit is asked for four times, as 12, an empty answer and x are refused before 1 is
  // taken. 1234 then misses, and the play-again prompt comes three times: an empty answer and play
  // are refused, and a small q quits.
  call.Type("12\r\rx\r1\r2\r3\r4\r\rplay\rq\r");
  BoxSectionNext next = BoxSectionNext::kMainMenu;
  call.Run([&next](BoxCall& g) {
    next = CrackBoxScreen(g, 2, ClosedBox("Bob", "0042"));
  });
  EXPECT_EQ(call.SentCount(Digit(1)), 4);
  EXPECT_EQ(call.SentCount("Min Remaining - Your Whim ?] "), 3);
  EXPECT_EQ(next, BoxSectionNext::kBoxMenu);
}

TEST(CrackBoxTest, AttemptsAndLastNumberCarryOverBetweenBoxes) {
  BoxTestCall call;
  WriteThreeBoxes(call);
  // Box 1 gets 0007 and, after P, 1234; box 2 then gets 9999. The attempt count runs on to 3
  // across the two boxes, and each screen shows the number guessed before it, whichever box that
  // was for.
  call.Type("C\r1\r0\r0\r0\r7\rP\r1\r2\r3\r4\rQ\r"
            "C\r2\r9\r9\r9\r9\rQ\rQ\r");
  EXPECT_FALSE(call.RunSection());
  EXPECT_EQ(call.SentCount("Attempt.....: [1]  Your Last Number was:  0"), 1);
  EXPECT_EQ(call.SentCount("Attempt.....: [2]  Your Last Number was:  7"), 1);
  EXPECT_EQ(call.SentCount("Attempt.....: [3]  Your Last Number was:  1234"),
            1);
  EXPECT_LT(call.Sent().find("Box Number..: [ 1]"),
            call.Sent().find("Box Number..: [ 2]"));
  // The quit leaves the failure pending for the caller's exit.
  EXPECT_TRUE(call.boxes.boxNewsPending);
  // The entry is for the box attempted last, box 2, although two of the three misses were on box
  // 1.
  EXPECT_EQ(call.boxes.boxEntry.lines, FailureForBob());
  EXPECT_FALSE(call.started.dir.Exists("news.txt"));
}

TEST(CrackBoxTest, RightGuessRewritesOnlyThatBoxAndPublishes) {
  BoxTestCall call;
  WriteThreeBoxes(call);
  std::string before = call.BoxBytes();
  call.boxes.boxNewsPending = true;  // an earlier quit, now replaced
  // After 0042 opens box 2, an empty answer ends the pause. S lists the boxes, and choosing box 2
  // again shows it opened without asking for digits.
  call.Type("C\r2\r0\r0\r4\r2\r\rS\r\rC\r2\r\rQ\r");
  EXPECT_FALSE(call.RunSection());

  std::string after = call.BoxBytes();
  ASSERT_EQ(after.size(), before.size());
  // Each record takes 175 bytes: 60 + 50 + 60 for the texts, 4 for the combination and 1 for the Y
  // of an opened box. Box 2 thus fills bytes 175 to 349, and the records on both sides must stay
  // the same byte for byte.
  EXPECT_EQ(after.substr(0, 175), before.substr(0, 175));
  EXPECT_EQ(after.substr(350), before.substr(350));
  EXPECT_EQ(after.substr(175, 175),
            FitText("John Smith Cracked Bob SD Box!", 60) +
                FitText("Springfield, IL", 50) + FitText("A gold watch", 60) +
                "0042Y");

  std::array<std::string, 5> success =
      Lines({"JOHN SMITH From: Springfield, IL",
             "Cracked Safety Deposit Box Number:  2", "On: 03-14-1996", " ",
             "Anyone need a out of work Security Guard?"});
  EXPECT_EQ(call.boxes.boxEntry.lines, success);
  EXPECT_FALSE(call.boxes.boxNewsPending);
  std::string news = call.News();
  for (const std::string& line : success) {
    EXPECT_NE(news.find(line), std::string::npos) << line;
  }

  // The screen shows the box as it was; the list and a second choice then
  // show it opened.
  BoxRecord bob = ClosedBox("Bob", "0042");
  EXPECT_NE(call.Sent().find(
                "\f\r\n\r\nBox Number..: [ 2]\r\nOwner.......: " + bob.owner +
                "\r\nBox Contains: " + bob.contents + "\r\n\r\n" +
                PlainBanner() + "\r\n" + std::string(26, ' ') + kOpened +
                "\r\n" + std::string(15, ' ') + kFiring + "\r\n\r\n\r\n" +
                kPause),
            std::string::npos);
  EXPECT_EQ(call.SentCount("Box Number..: [ 2] This Box has been OPENED!"), 1);
  // Once on the crack itself and once when the opened box is chosen again; the guard is fired only
  // the first time.
  EXPECT_EQ(call.SentCount(kOpened), 2);
  EXPECT_EQ(call.SentCount(kFiring), 1);
}

TEST(CrackBoxTest, LimitOfThreeEndsInTheMainMenuAndStaysReached) {
  BoxTestCall call;
  WriteThreeBoxes(call);
  std::string miss = "1\r2\r3\r4\rP\r";
  // P after the third miss leads to the limit screen instead of a fourth attempt, and the last
  // carriage return ends its pause.
  call.Type("C\r2\r" + miss + miss + miss + "\r");
  EXPECT_FALSE(call.RunSection());  // back to the main menu
  EXPECT_EQ(call.SentCount("Attempt.....: ["), 3);
  std::string limitScreen = "\f\r\n\r\n" + PlainBanner() + "\r\n\r\n" +
                            std::string(17, ' ') + kLimit + "\r\n\r\n\r\n" +
                            kPause + "\r\n";
  EXPECT_TRUE(call.Sent().ends_with(limitScreen)) << call.Sent();
  EXPECT_TRUE(call.boxes.limitReached);
  // Reaching the limit writes the entry at once, so nothing is left pending, unlike after a quit.
  EXPECT_FALSE(call.boxes.boxNewsPending);
  EXPECT_EQ(call.boxes.boxEntry.lines, FailureForBob());
  std::string firstNews = call.News();
  EXPECT_NE(firstNews.find(FailureForBob()[1]), std::string::npos);

  // Later in the call C goes straight to the limit screen, without asking
  // for a box, and reports the box last attempted again.
  call.Type("C\r\r", 1);
  EXPECT_FALSE(call.RunSection());
  EXPECT_EQ(call.SentCount("Enter the Box Number"), 1);
  EXPECT_EQ(call.SentCount(kLimit), 2);
  EXPECT_EQ(call.News(), firstNews + firstNews);
}

TEST(CrackBoxTest, LimitOfZeroOrLessAllowsNoAttempt) {
  for (int limit : {0, -2}) {
    SCOPED_TRACE(limit);
    BoxTestCall call({.boxAttemptLimit = limit});
    WriteThreeBoxes(call);
    // The box is still asked for, so the failure news can name box 2 even though no attempt was
    // made.
    call.Type("C\r2\r\r");
    EXPECT_FALSE(call.RunSection());
    EXPECT_EQ(call.SentCount("Attempt.....: ["), 0);
    EXPECT_EQ(call.SentCount(kLimit), 1);
    EXPECT_NE(call.News().find(FailureForBob()[1]), std::string::npos);
  }
}

TEST(CrackBoxTest, LocalRunChangesTheBoxButNotTheNews) {
  BoxTestCall call({.remote = false});
  WriteThreeBoxes(call);
  call.started.fake.console.PressText("C\r2\r0\r0\r4\r2\r\rQ\r");
  EXPECT_FALSE(call.RunSection());
  EXPECT_EQ(call.BoxBytes().substr(175, 60),
            FitText("Local Test Mode Cracked Bob SD Box!", 60));
  EXPECT_FALSE(call.started.dir.Exists("news.txt"));
  EXPECT_FALSE(call.started.dir.Exists("news.ans"));
}

TEST(CrackBoxTest, BoxOpenedByAnotherNodeMeanwhileIsNotCrackedAgain) {
  BoxTestCall call;
  BoxRecord bob = ClosedBox("Bob", "0042");
  // The caller chose box 2 while it was closed; another node cracked it
  // before the fourth digit came.
  call.WriteBoxes({ClosedBox("Alice", "1111"),
                   CrackedBox(bob, "Eve", "Ogdenville")});
  std::string before = call.BoxBytes();
  call.boxes.boxNewsPending = true;
  NewsEntry pending;
  pending.Set(2, "an earlier quit");
  call.boxes.boxEntry = pending;
  call.Type("0\r0\r4\r2\r\r");
  BoxSectionNext next = BoxSectionNext::kMainMenu;
  // The screen is given the closed record, while the file already holds Eve's. The right digits
  // alone must not be enough to write: the file's current record decides. The stored box, the news
  // and the entry pending from the earlier quit all stay as they were.
  call.Run([&](BoxCall& g) { next = CrackBoxScreen(g, 2, bob); });
  EXPECT_EQ(next, BoxSectionNext::kBoxMenu);
  std::string opened = "\f\r\n\r\n\r\n" + PlainBanner() + "\r\n" +
                       std::string(26, ' ') + kOpened + "\r\n\r\n\r\n" +
                       kPause + "\r\n";
  EXPECT_TRUE(call.Sent().ends_with(opened)) << call.Sent();
  EXPECT_EQ(call.SentCount(kFiring), 0);
  EXPECT_EQ(call.BoxBytes(), before);
  EXPECT_FALSE(call.started.dir.Exists("news.txt"));
  EXPECT_TRUE(call.boxes.boxNewsPending);
  EXPECT_EQ(call.boxes.boxEntry.lines, pending.lines);
}

TEST(CrackBoxTest, NewsThatCannotBeWrittenEndsTheCallAfterTheOpenedBox) {
  const std::string kError = " * ERROR 70 ";  // the read-only ANSI news
  enum class Then { kNothing, kSysopSendsBack, kCallerHangsUp };
  for (Then then :
       {Then::kNothing, Then::kSysopSendsBack, Then::kCallerHangsUp}) {
    SCOPED_TRACE(static_cast<int>(then));
    BoxTestCall call;
    std::vector<std::string> reasons;
    call.started.options.reportReason = [&](const std::string& reason) {
      reasons.push_back(reason);
    };
    WriteThreeBoxes(call);
    call.started.dir.Write("news.ans", "");
    // With news.ans read-only, adding the news fails after the box itself has been saved.
    ASSERT_EQ(chmod(call.started.dir.File("news.ans").c_str(), 0444), 0);
    // The sysop's key or the lost line comes on top of the failed write. Neither may lead to a
    // second logged error or keep the crack from being saved.
    if (then == Then::kSysopSendsBack) call.started.Press(Key{0, scan::kF2});
    if (then == Then::kCallerHangsUp) call.started.fake.line->hangUpAt = 0;
    call.Type("\r");
    BoxRecord bob = ClosedBox("Bob", "0042");
    EXPECT_TRUE(call.Run([&bob](BoxCall& g) { CrackSucceeded(g, 2, bob); }));

    // The crack is saved whatever ends the call, and the failure is logged
    // once.
    EXPECT_EQ(call.BoxBytes().substr(175, 60),
              FitText("John Smith Cracked Bob SD Box!", 60));
    std::string errors = call.started.dir.Read("door.err");
    EXPECT_NE(errors.find(kError), std::string::npos) << errors;
    // kError itself begins with this shorter text, so the search starts one character past it and
    // finds a later error of whatever number.
    EXPECT_EQ(errors.find(" * ERROR ", errors.find(kError) + 1),
              std::string::npos)
        << errors;
    EXPECT_EQ(call.SentCount(kPause), 0);
    // And its reason goes to standard error, naming the file.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("news.ans"), std::string::npos) << reasons[0];
    EXPECT_TRUE(reasons[0].ends_with("(error 70)")) << reasons[0];
    if (then == Then::kNothing) {
      // The caller saw the whole opened box; ErrorExit sent nothing more.
      EXPECT_TRUE(call.Sent().ends_with(std::string(15, ' ') + kFiring +
                                        "\r\n\r\n\r\n"))
          << call.Sent();
      EXPECT_NE(call.Sent().find(kOpened), std::string::npos);
    }
    if (then == Then::kCallerHangsUp) {
      EXPECT_NE(call.started.DoorLog().find("Lost Carrier"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tresk::testing
