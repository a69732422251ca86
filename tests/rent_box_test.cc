/*
 * Scripts a whole call and checks what RentBox does with it: a test types keys into a BoxTestCall,
 * runs RentBox on the call's door, then compares the text sent and the bytes left in BOX.DAT. The
 * early tests cover the entry of the item and the four digits, the later ones who may rent and
 * what a lost call leaves behind. Keys and any existing BOX.DAT have to be in place before Run.
 * One test works on BoxFile directly, and the last forks two processes whose BOX.DAT links lead to
 * one shared file.
 */
#include "boxes/rent_box.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "formats/box_file.h"
#include "formats/text.h"
#include "tests/support/box_fixture.h"

namespace tresk::testing {
namespace {

const char kPause[] = "Press [ENTER] to continue...";
const char kRefusal[] =
    "             Sorry you may only open one Safety Deposit Box...";

// k counts from 1, so Prompt(1) to Prompt(4) are the four digit prompts; counting them in the
// output shows how often a digit was asked for.
std::string Prompt(int k) {
  return "Number must be 0 thru 9..(" + std::to_string(k) + ")...: ";
}

// The record the caller of StartedDoor rents.
std::string RentedBytes(const std::string& item, const std::string& digits) {
  // A whole record is 60 + 50 + 60 bytes of text, four digits and one closing letter: 175 bytes.
  return FitText("John Smith", 60) + FitText("Springfield, IL", 50) +
         FitText(item, 60) + digits + "N";
}

TEST(RentBoxTest, FirstBoxCreatesTheFile) {
  BoxTestCall call;
  // Each \r ends one answer: the item, four digits, and a last empty one for the pause.
  call.Type("Gold\r0\r4\r2\r7\r\r");
  EXPECT_FALSE(call.Run([](BoxCall& g) { RentBox(g.door); }));
  EXPECT_EQ(call.Sent(),
            "\f\r\n\r\n" + PlainBanner() +
                "Please Enter the item you wish to place in your box.\r\n"
                "[---------1---------2---------3---------4---------5----------]"
                "\r\n Gold\r\n\r\n"
                "A four digit Combination lock number is needed for your box."
                "\r\nEnter them one at a time.\r\n" +
                Prompt(1) + "0\r\n" + Prompt(2) + "4\r\n" + Prompt(3) +
                "2\r\n" + Prompt(4) + "7\r\n" +
                "Your combination number is.....: 0427\r\n" + kPause + "\r\n");
  EXPECT_EQ(call.BoxBytes(), RentedBytes("Gold", "0427"));
}

TEST(RentBoxTest, NewBoxOverwritesAnIncompleteLastRecord) {
  BoxTestCall call;
  std::string first = ClosedBox("Alice", "1111").ToBytes();
  // 174 bytes is one short of a record, so the tail counts as no box. The new record starts right
  // after Alice's and covers every '#'.
  call.started.dir.Write("BOX.DAT", first + std::string(174, '#'));
  call.Type("Gold;1;2;3;4\r\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  EXPECT_EQ(call.BoxBytes(), first + RentedBytes("Gold", "1234"));
}

TEST(RentBoxTest, ItemIsTrimmedAndCutAtSixty) {
  std::string seventy;
  // Each pass adds nine letters and a digit, so the text is 70 characters long and its first 60
  // end in "abcdefghi5". The blanks in front must go before the cut, or they would take up three
  // of the 60 places.
  for (int i = 0; i < 7; ++i) seventy += "abcdefghi" + std::to_string(i);
  BoxTestCall call;
  call.Type("   " + seventy + "  ;5;5;5;5\r\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  EXPECT_EQ(call.BoxBytes(), RentedBytes(seventy.substr(0, 60), "5555"));
}

TEST(RentBoxTest, DigitPromptsAcceptOnlyOneDigit) {
  BoxTestCall call;
  // Six answers go to the first prompt, five refused and then the 0, hence the count of 6. The
  // digits are kept as text, so the leading 0 stays in "0999".
  call.Type("Gold\r12\r \r\rx\r-\r0\r9\r9\r9\r\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  // 12, a blank, an empty line, x and a sign are refused without a word.
  EXPECT_EQ(call.SentCount(Prompt(1)), 6);
  EXPECT_EQ(call.SentCount(Prompt(2)), 1);
  EXPECT_NE(call.Sent().find(Prompt(1) + "12\r\n" + Prompt(1) + " \r\n" +
                             Prompt(1) + "\r\n" + Prompt(1) + "x\r\n"),
            std::string::npos);
  EXPECT_EQ(call.BoxBytes(), RentedBytes("Gold", "0999"));
}

TEST(RentBoxTest, TypeAheadFillsTheItemAndAllFourDigits) {
  BoxTestCall call;
  call.Type("Gold bar;3;1;4;1\r\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(call.SentCount(Prompt(k)), 1);
  EXPECT_EQ(call.BoxBytes(), RentedBytes("Gold bar", "3141"));
}

TEST(RentBoxTest, OneBoxPerCallerWhateverTheCase) {
  BoxTestCall call;
  // The caller's name is stored with other letter case and blanks around it, and in the second
  // record, so the check has to look past the first.
  std::string before = ClosedBox("Alice", "1111").ToBytes() +
                       ClosedBox("  jOHN smith ", "2222").ToBytes();
  call.started.dir.Write("BOX.DAT", before);
  // Only the pause is answered: the refusal comes before any item is asked for.
  call.Type("\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  EXPECT_EQ(call.Sent(), "\f\r\n\r\n\f\r\n\r\n\r\n" + PlainBanner() +
                             "\r\n\r\n" + kRefusal + "\r\n\r\n\r\n\r\n\r\n" +
                             kPause + "\r\n");
  EXPECT_EQ(call.BoxBytes(), before);
}

TEST(RentBoxTest, FormerOwnerOfACrackedOrDeletedBoxRentsTheNextNumber) {
  BoxTestCall call;
  BoxRecord mine = ClosedBox("John Smith", "2222");
  // Neither record counts as a box the caller still has, but both keep their place, so the new one
  // is the third.
  std::string before = CrackedBox(mine, "Bob", "Ogdenville").ToBytes() +
                       DeletedBox().ToBytes();
  call.started.dir.Write("BOX.DAT", before);
  call.Type("Gold;1;2;3;4\r\r");
  call.Run([](BoxCall& g) { RentBox(g.door); });
  EXPECT_EQ(call.SentCount(kRefusal), 0);
  EXPECT_EQ(call.BoxBytes(), before + RentedBytes("Gold", "1234"));
}

TEST(RentBoxTest, CallLostDuringEntryWritesNoBox) {
  BoxTestCall call;
  call.Type("Gold\r1\r2\r");  // then silence until the keyboard time-out
  EXPECT_TRUE(call.Run([](BoxCall& g) { RentBox(g.door); }));
  // The file is there but empty: it is created before the entry is complete, the record written
  // only after.
  EXPECT_TRUE(call.started.dir.Exists("BOX.DAT"));
  EXPECT_EQ(call.BoxBytes(), "");
}

TEST(RentBoxTest, ABoxRentedMeanwhileOnAnotherNodeIsChecked) {
  TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  const BoxRecord mine = RentedBox("John Smith", "Town", "Gold", "1111");
  ASSERT_EQ(file.AppendBoxUnlessOwned(mine, "John Smith"), 1);
  // The same caller in other letter case, under the append's lock.
  EXPECT_EQ(file.AppendBoxUnlessOwned(mine, " JOHN SMITH "), std::nullopt);
  // Alice gets number 2, so the refused append used none up.
  EXPECT_EQ(file.AppendBoxUnlessOwned(ClosedBox("Alice", "2222"), "Alice"), 2);
  EXPECT_EQ(file.boxCount(), 2);
}

// Two nodes, each a forked door whose BOX.DAT links one shared file, rent
// for the same caller at the same instant: one box, and the other caller
// gets the one-box refusal instead of a combination.
TEST(RentBoxTest, SameCallerRentingOnTwoNodesAtOnceGetsOneBox) {
  constexpr int kRounds = 200;
  TempDir shared;
  int refusedAfterTheDigits = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each round starts without the file, so both links point at nothing until one node creates
    // it.
    std::filesystem::remove(shared.File("BOX.DAT"));
    // Each child sets up its call and then blocks reading one byte from this pipe, so the slow
    // setup is over before either one rents.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    pid_t nodes[2];
    for (int k = 0; k < 2; ++k) {
      nodes[k] = fork();
      ASSERT_GE(nodes[k], 0);
      if (nodes[k] != 0) continue;
      // Without this the child's own copy of the write end would keep its read waiting for ever if
      // the parent went away.
      close(barrier[1]);
      int code = 1;
      try {
        BoxTestCall call;
        std::filesystem::create_symlink(shared.File("BOX.DAT"),
                                        call.started.dir.File("BOX.DAT"));
        call.Type("Gold;1;2;3;4\r\r");
        char go;
        if (read(barrier[0], &go, 1) == 1) {
          call.Run([](BoxCall& g) { RentBox(g.door); });
          std::ofstream(shared.File("sent" + std::to_string(k))) << call.Sent();
          code = 0;
        }
      } catch (...) {
      }
      // The child must not return into the loop or the test runner, where it would fork nodes and
      // run tests of its own.
      _exit(code);
    }
    close(barrier[0]);
    // One byte for each child; a late one still finds its byte in the pipe.
    ASSERT_EQ(write(barrier[1], "gg", 2), 2);
    close(barrier[1]);
    for (pid_t node : nodes) {
      int status = 0;
      ASSERT_EQ(waitpid(node, &status, 0), node);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Both nodes type the same answers, so the bytes are the same whichever of them wins.
    ASSERT_EQ(shared.Read("BOX.DAT"), RentedBytes("Gold", "1234"))
        << "round " << round;
    std::string sent[2] = {shared.Read("sent0"), shared.Read("sent1")};
    int refused = 0;
    for (const std::string& s : sent) {
      bool refusal = s.find(kRefusal) != std::string::npos;
      bool combination =
          s.find("Your combination number is") != std::string::npos;
      ASSERT_NE(refusal, combination) << "round " << round << ": " << s;
      if (refusal) {
        ++refused;
        // A refusal after the fourth prompt means this caller passed the first check and was
        // stopped only when the box was to be appended.
        if (s.find(Prompt(4)) != std::string::npos) ++refusedAfterTheDigits;
      }
    }
    ASSERT_EQ(refused, 1) << "round " << round;
  }
  // How often both nodes passed the first check; the test is only as
  // strong as this is often non-zero.
  RecordProperty("refusedAfterTheDigits", refusedAfterTheDigits);
  std::cout << "refused after the digits in " << refusedAfterTheDigits << " of "
            << kRounds << " rounds\n";
}

}  // namespace
}  // namespace tresk::testing
