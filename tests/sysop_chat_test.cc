#include <gtest/gtest.h>

#include <string>

#include "door/chat.h"
#include "door/input.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

const std::string kCyan = "\x1b[1;36;40m";
const std::string kWhite = "\x1b[1;37;40m";
const std::string kYellow = "\x1b[1;33;40m";

// What the caller receives when a chat opens and when it closes.
const std::string kOpening = "\f\r\nCHAT now active...\r\n\r\n";
const std::string kClosing =
    "\r\n" + kWhite +
    "End CHAT Mode........  Press [ENTER] to continue...\r\n\r\n";

// The chat as the sysop last saw it (the SIGTERM that ends these runs
// resets the screen afterwards).
const Screen& ChatAsDrawn(StartedDoor& t) {
  const auto& frames = t.fake.console.frames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if (it->Text(3, 15, 5) == "[Chat") return *it;
  }
  ADD_FAILURE() << "no chat drawn";
  return t.fake.console.screen();
}

// The door starts at 10:00:00 with 60 minutes on the BBS: its time ends at
// 10:56:00, in seconds of the day.
constexpr double kSessionEnd = 36000 + 56 * 60;

TEST(SysopChatTest, CallerTextIsEchoedInBrightCyan) {
  StartedDoor t;
  // A mistyped x taken back, and Enter as a terminal sends it, CR LF: the
  // line feed is echoed like any other character.
  // (At 1 s the minutes on row 1 change: the repaint must not take the
  // colour of the echo.)
  t.Type("hx\bi\r\n", 1);
  t.fake.waiter.terminateAt = 2000;  // ends the run with the chat open
  EXPECT_TRUE(t.Run(SysopChat));
  EXPECT_EQ(t.Sent(), kOpening + kCyan + "h" + kCyan + "x" + "\b \b" + kCyan +
                          "i" + kCyan + "\r\n" + kCyan + "\n");

  const Screen& screen = ChatAsDrawn(t);
  EXPECT_EQ(screen.RowText(3),
            std::string(14, ' ') +
                "[Chat now active!  System Operator press ESC to "
                "end]" +
                std::string(14, ' '));
  EXPECT_EQ(screen.At(3, 1).attr, 0x1F);   // status colours, 15 on 1
  EXPECT_EQ(screen.At(3, 80).attr, 0x1F);
  EXPECT_EQ(screen.Text(6, 1, 3), "hi ");
  EXPECT_EQ(screen.At(6, 1).attr, 11);
  EXPECT_EQ(screen.At(6, 2).attr, 11);
  EXPECT_EQ(screen.Row(), 8);  // the line feed moved down once more
  EXPECT_EQ(screen.Column(), 1);
}

TEST(SysopChatTest, SysopTextGoesInBrightWhiteAndBackspaceErasesBothSides) {
  StartedDoor t;
  t.fake.console.PressText("ab\bc", 1000);
  t.Press(Key{0, scan::kF1}, 1);  // no hot key: sent as its two bytes
  t.Press(Key{13, 0}, 1);
  t.fake.waiter.terminateAt = 2000;
  EXPECT_TRUE(t.Run(SysopChat));
  EXPECT_EQ(t.Sent(), kOpening + kWhite + "a" + kWhite + "b" + "\b \b" +
                          kWhite + "c" + kWhite + std::string("\0;", 2) +
                          kWhite + "\r\n");

  const Screen& screen = ChatAsDrawn(t);
  EXPECT_EQ(screen.Text(6, 1, 4), std::string("ac\0;", 4));
  EXPECT_EQ(screen.At(6, 1).attr, 15);
  EXPECT_EQ(screen.Row(), 7);
}

TEST(SysopChatTest, FloodFromTheCallerIsEchoedWholeAndSentAsItComes) {
  StartedDoor t({.graphics = "M"});
  std::string flood(100000, 'x');
  flood[500] = 27;  // the caller's Escape is echoed like any other byte
  t.Type(flood, 1);
  t.fake.waiter.terminateAt = 2000;
  EXPECT_TRUE(t.Run(SysopChat));
  EXPECT_EQ(t.Sent(), kOpening + flood);
  // The echo leaves while the flood is read, not piled up until it ends.
  EXPECT_GT(t.fake.line->flushes, 100);
}

TEST(SysopChatTest, ClosingGivesTheTimeBackAndEnterAnswersThePrompt) {
  StartedDoor t;
  t.Press(Key{0, scan::kF7}, 0.5);
  t.Press(Key{27, 0}, 600.2);  // ten minutes later
  t.Type("\r", 600.4);
  std::string answer = "none";
  EXPECT_FALSE(t.Run([&](Door& d) { answer = ReadLine(d, "? "); }));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(t.Sent(), "? " + kOpening + kClosing + "\r\n");

  EXPECT_EQ(t.door->time.end, kSessionEnd + 600);
  EXPECT_EQ(t.Row(1).substr(0, 14), " The Tresk 4.0");
  EXPECT_EQ(t.Row(1).substr(60, 18), "Time Remining: 56 ");
  EXPECT_EQ(t.Row(3), std::string(80, ' '));  // the header is gone
}

TEST(SysopChatTest, ClosingGivesTheInterruptedPromptFourMinutes) {
  StartedDoor t({.timeout = "5"});
  t.Press(Key{0, scan::kF7}, 0.5);
  t.Press(Key{27, 0}, 600.5);
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  // The five minutes of the prompt had passed during the chat; it times
  // out 240 seconds after the chat closed at 10:10:00.
  EXPECT_EQ(t.fake.clock.Elapsed() / 1000, 841);
  EXPECT_NE(t.Sent().find("No input in 5 minutes."), std::string::npos);
  // Ten minutes of chat: a wake-up a minute, not a busy loop.
  EXPECT_LT(t.fake.waiter.waits, 40);
}

TEST(SysopChatTest, F7InALocalRunIsAnOrdinaryKey) {
  StartedDoor t({.remote = false});
  t.Press(Key{0, scan::kF7});
  t.fake.console.PressText("ok\r", 1000);
  std::string answer;
  EXPECT_FALSE(t.Run([&](Door& d) { answer = ReadLine(d); }));
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(t.Row(3), std::string(80, ' '));  // no chat header
}

TEST(SysopChatTest, SecondF7IsHeldUntilTheChatCloses) {
  StartedDoor t;
  t.Press(Key{0, scan::kF7}, 0.5);
  t.Press(Key{0, scan::kF7}, 1);
  t.Type("a", 1.5);  // still the first chat
  t.Press(Key{27, 0}, 2);
  t.Press(Key{27, 0}, 3);
  t.Type("\r", 4);
  EXPECT_FALSE(t.Run([](Door& d) { ReadLine(d, "? "); }));
  EXPECT_EQ(t.Sent(), "? " + kOpening + kCyan + "a" + kClosing + kOpening +
                          kClosing + "\r\n");
}

TEST(SysopChatTest, F10WorksFromInsideAChat) {
  StartedDoor t;
  t.Press(Key{0, scan::kF7}, 0.5);
  t.Press(Key{0, scan::kF10}, 1);
  t.Type("z", 2);
  t.Press(Key{27, 0}, 3);
  t.Type("\r", 4);
  EXPECT_FALSE(t.Run([](Door& d) { ReadLine(d, "? "); }));
  EXPECT_EQ(t.fake.shell.runs, 1);
  const std::string stay =
      "\f\r\n\r\n\r\n" + kYellow +
      "Sysop has dropped to DOS.  Please wait...\r\n" + "\f\r\n\r\n" + kWhite +
      "Sysop has returned from DOS.  Press ENTER to Continue...\r\n \r\n";
  EXPECT_EQ(t.Sent(), "? " + kOpening + stay + kCyan + "z" + kClosing +
                          "\r\n");
}

TEST(SysopChatTest, CarrierLostDuringAChatEndsTheDoorAtOnce) {
  StartedDoor t;
  t.fake.line->hangUpAt = 5000;
  EXPECT_TRUE(t.Run(SysopChat));
  EXPECT_EQ(t.fake.clock.Elapsed(), 5000);
  EXPECT_EQ(t.Sent(), kOpening);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.DoorLog(), " *** Lost Carrier! ***....: 10:00:05\r\n");
}

TEST(SysopChatTest, ChatOutlastingTheCallersTimeEndsTheDoor) {
  // 10 minutes on the BBS: the door's time ends at 10:06:00, and it ends
  // a minute before that.
  StartedDoor t({.minutes = "10"});
  EXPECT_TRUE(t.Run(SysopChat));
  EXPECT_EQ(t.fake.clock.Elapsed() / 1000, 301);
  EXPECT_EQ(t.Sent(), kOpening + kWhite + "Out of time.\r");
}

}  // namespace
}  // namespace tresk::testing
