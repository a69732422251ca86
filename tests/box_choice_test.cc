/*
 * Drives ChooseBoxToCrack through scripted calls and checks the screens sent, the section returned
 * and the attempts used. Box records and typed keys are set up before Run, which then plays the
 * choice against them. Screens are compared byte for byte, mostly at the end of the output, so
 * that only one test needs to spell out the whole screen up to the prompt.
 */
#include "boxes/box_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/text.h"
#include "tests/support/box_fixture.h"

namespace tresk::testing {
namespace {

const char kAsk[] =
    "        Enter the Box Number you wish to crack [Enter=Abort]: ";
const char kInvalid[] = ">>>> Invalid Box Number <<<<";
const char kPause[] = "Press [ENTER] to continue...";

void WriteThreeBoxes(BoxTestCall& call) {
  call.WriteBoxes({ClosedBox("Alice", "1111"), ClosedBox("Bob", "0042"),
                   ClosedBox("Carol", "9876")});
}

TEST(BoxChoiceTest, BoxNumberAnswers) {
  enum Outcome { kCrackBox3, kInvalidNumber, kSilentReturn };
  struct Case {
    const char* answer;
    // The leading number decides: "3x" and "3.9" both mean box 3, while "0.5" comes to 0. With
    // three boxes on file, 4 is invalid, but anything below 1 returns without a message.
    Outcome outcome;
  } cases[] = {
      {"3", kCrackBox3},      {"3x", kCrackBox3},
      {"3.9", kCrackBox3},    {"4", kInvalidNumber},
      {"1E30", kInvalidNumber}, {"0", kSilentReturn},
      {"", kSilentReturn},    {"word", kSilentReturn},
      {"-1", kSilentReturn},  {" 3", kSilentReturn},
      {"0.5", kSilentReturn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    BoxTestCall call;
    WriteThreeBoxes(call);
    // The first return ends the answer; the second answers the pause that follows the invalid
    // number message.
    call.Type(std::string(c.answer) + "\r\r");
    // Starts as a value the checks do not expect, so a result that was not stored shows up.
    BoxSectionNext next = BoxSectionNext::kMainMenu;
    bool ended = call.Run([&next](BoxCall& g) { next = ChooseBoxToCrack(g); });
    bool cracking = c.outcome == kCrackBox3;
    // The crack screen waits for digits until the keyboard time-out.
    EXPECT_EQ(ended, cracking);
    EXPECT_EQ(call.SentCount("Box Number..: [ 3]"), cracking ? 1 : 0);
    EXPECT_EQ(call.boxes.attemptsUsed, cracking ? 1 : 0);
    if (cracking) continue;
    EXPECT_EQ(next, BoxSectionNext::kBoxMenu);
    std::string afterAsk = std::string(kAsk) + c.answer + "\r\n";
    if (c.outcome == kInvalidNumber) {
      afterAsk += "\r\n" + std::string(25, ' ') + kInvalid + "\r\n\r\n" +
                  kPause + "\r\n";
    }
    EXPECT_TRUE(call.Sent().ends_with(afterAsk)) << call.Sent();
  }
}

TEST(BoxChoiceTest, ScreenUpToThePrompt) {
  BoxTestCall call;
  WriteThreeBoxes(call);
  call.Type("\r");
  call.Run([](BoxCall& g) { ChooseBoxToCrack(g); });
  EXPECT_EQ(call.Sent(),
            "\f\r\n\r\n\r\n\r\n" + PlainBanner() + "\r\n" + kAsk + "\r\n");
}

TEST(BoxChoiceTest, OwnBoxIsRefusedBeforeTheOpenedTest) {
  BoxRecord opened = ClosedBox("John Smith", "1234");
  // Would bring up the opened screen if the owner were not compared first.
  opened.opened = 'Y';
  for (const BoxRecord& mine :
       {ClosedBox("  jOHN smith ", "1234"), opened}) {
    BoxTestCall call;
    call.WriteBoxes({mine});
    call.Type("1\r\r");
    call.Run([](BoxCall& g) { ChooseBoxToCrack(g); });
    std::string refusal = "\f\r\n\r\n\r\n\r\n" + PlainBanner() +
                          "\r\n\r\n\r\n" + std::string(16, ' ') +
                          "You can't crack your own Safety Deposit Box!" +
                          "\r\n\r\n\r\n\r\n\r\n" + kPause + "\r\n";
    EXPECT_TRUE(call.Sent().ends_with(refusal)) << call.Sent();
    EXPECT_EQ(call.boxes.attemptsUsed, 0);
  }
}

// A deleted record carries the opened mark 'Y', which is enough to send it to this screen.
TEST(BoxChoiceTest, DeletedBoxShowsTheOpenedScreen) {
  BoxTestCall call;
  call.WriteBoxes({ClosedBox("Alice", "1111"), DeletedBox()});
  call.Type("2\r\r");
  BoxSectionNext next = BoxSectionNext::kMainMenu;
  call.Run([&next](BoxCall& g) { next = ChooseBoxToCrack(g); });
  std::string opened = "\f\r\n\r\n\r\n" + PlainBanner() + "\r\n" +
                       std::string(26, ' ') +
                       ">> BOX HAS BEEN OPENED ! <<\r\n\r\n\r\n" + kPause +
                       "\r\n";
  EXPECT_TRUE(call.Sent().ends_with(opened)) << call.Sent();
  EXPECT_EQ(next, BoxSectionNext::kBoxMenu);
  EXPECT_EQ(call.boxes.attemptsUsed, 0);
}

}  // namespace
}  // namespace tresk::testing
