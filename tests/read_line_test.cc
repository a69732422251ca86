/*
 * Runs ReadLine on a door with a fake line, console, clock and waiter, and compares the answers
 * with what was sent back to the caller. Input is queued with Type or Press before Run, because
 * ReadLine works inside Run's callback and takes its input from there. Afterwards a test looks at
 * the answer, the text sent and the state of the fakes.
 */
#include "door/input.h"

#include <gtest/gtest.h>

#include "door/output.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

// One typed line serves four calls. The two semicolons side by side make the empty third answer,
// and the first echo shows the whole line as typed.
TEST(ReadLineTest, TypeAheadAnswersTheFollowingCalls) {
  StartedDoor t({.graphics = "M"});
  t.Type("abc;2;;x\r");
  std::vector<std::string> answers;
  t.Run([&](Door& d) {
    for (int i = 0; i < 4; ++i) answers.push_back(ReadLine(d, "? "));
  });
  EXPECT_EQ(answers, (std::vector<std::string>{"abc", "2", "", "x"}));
  // Each buffered answer is echoed after its own prompt.
  EXPECT_EQ(t.Sent(), "? abc;2;;x\r\n? 2\r\n? \r\n? x\r\n");
}

TEST(ReadLineTest, TrailingSemicolonLeavesAnEmptyAnswer) {
  StartedDoor t({.graphics = "M"});
  t.Type("C;\r");
  std::string first, second;
  t.Run([&](Door& d) {
    first = ReadLine(d);
    // Returns the empty text after the semicolon; nothing more was typed.
    second = ReadLine(d);
  });
  EXPECT_EQ(first, "C");
  EXPECT_EQ(second, "");
}

TEST(ReadLineTest, BackspaceAndBellEraseOnBothSides) {
  StartedDoor t({.graphics = "M"});
  // Backspace on an empty line does nothing; 7 erases like 8.
  t.Type("\bab\x07" "c\r");
  // The typed literal is split before the c because a hex escape takes every hex digit after it,
  // and c is one.
  std::string line;
  t.Run([&](Door& d) { line = ReadLine(d); });
  EXPECT_EQ(line, "ac");
  EXPECT_EQ(t.Sent(), "ab\b \bc\r\n");
  EXPECT_EQ(t.fake.console.screen().Text(1, 1, 3), "ac ");
}

TEST(ReadLineTest, ControlBytesAndLineFeedsAreIgnored) {
  StartedDoor t({.graphics = "M"});
  // The caller's terminal ends lines with CR LF; cursor keys leave their
  // printable characters.
  t.Type("1\r\n\x1b[A\x01\r");
  // The line feed after the first CR must not begin the second answer. ESC and byte 1 are dropped
  // too, which leaves "[A".
  std::string first, second;
  t.Run([&](Door& d) {
    first = ReadLine(d);
    second = ReadLine(d);
  });
  EXPECT_EQ(first, "1");
  EXPECT_EQ(second, "[A");
}

TEST(ReadLineTest, LongLinesAreCutAt255ButEchoedWhole) {
  StartedDoor t({.graphics = "M"});
  std::string typed(300, 'x');
  t.Type(typed + "\r");
  std::string line;
  t.Run([&](Door& d) { line = ReadLine(d); });
  // 45 of the 300 characters are missing from the answer but not from the echo.
  EXPECT_EQ(line, std::string(255, 'x'));
  EXPECT_EQ(t.Sent(), typed + "\r\n");
}

TEST(ReadLineTest, HandlesAMegabyteSentAtOnce) {
  StartedDoor t({.graphics = "M"});
  std::string flood;
  for (int i = 0; i < 1 << 20; ++i) flood += static_cast<char>('a' + i % 26);
  t.Type(flood + "\r");
  std::string line;
  t.Run([&](Door& d) { line = ReadLine(d); });
  EXPECT_EQ(line.size(), 255u);
}

TEST(ReadLineTest, LocalKeysTypeTooAndExtendedKeysAreIgnored) {
  StartedDoor t({.graphics = "M"});
  t.Press(Key{'o', 0});
  // A key with character 0 carries only a scan code and adds nothing to the line.
  t.Press(Key{0, scan::kLeft});
  t.Press(Key{'k', 0});
  t.Press(Key{13, 0});
  std::string line;
  t.Run([&](Door& d) { line = ReadLine(d); });
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(t.Sent(), "ok\r\n");
}

struct TimeoutCase {
  const char* name;
  const char* setting;
  // The setting in seconds plus one: 5 minutes give 301, while "0" and "none" both give 1. The
  // test allows a second either way.
  double endsAfterSeconds;  // at the latest
  bool logged;
  bool remote;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const TimeoutCase& c, std::ostream* out) { *out << c.name; }

class KeyboardTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(KeyboardTimeoutTest, EndsTheDoorWithItsNotice) {
  const TimeoutCase& c = GetParam();
  StartedDoor t({.remote = c.remote, .graphics = "M", .timeout = c.setting});
  // The caller types steadily but never ends the line.
  for (int s = 0; s < 400; s += 10) t.Type("z", s);
  // Keys arrive every 10 seconds up to 390, past the limit of 301, so typing does not put off the
  // end.
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  double elapsed = t.fake.clock.Elapsed() / 1000.0;
  EXPECT_LE(elapsed, c.endsAfterSeconds + 1);
  EXPECT_GT(elapsed, c.endsAfterSeconds - 1);
  std::string notice = std::string("No input in ") + c.setting +
                       " minutes.  Returning to BBS...";
  if (c.remote) {
    EXPECT_NE(t.Sent().find("\f\r\n\r\n\r\n" + notice + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(t.fake.line->closed);
    EXPECT_TRUE(t.fake.line->dtrRaised);
  }
  // The two pieces join to 10:05:01 for the five-minute case and 10:00:01 for the other logged
  // ones.
  EXPECT_EQ(t.DoorLog(), c.logged ? " * Keyboard timeout at....: 10:0" +
                                        std::string(c.setting[0] == '5' ? "5:01\r\n" : "0:01\r\n")
                                  : "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, KeyboardTimeoutTest,
    ::testing::Values(TimeoutCase{"FiveMinutes", "5", 301, true, true},
                      TimeoutCase{"ZeroMinutes", "0", 1, true, true},
                      TimeoutCase{"NotANumber", "none", 1, true, true},
                      TimeoutCase{"ZeroMinutesLocal", "0", 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLineTest, WaitingSleepsInsteadOfSpinning) {
  StartedDoor t({.timeout = "5"});
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  // Five minutes of waiting: one wake-up per minute of the status line and
  // the deadline, not thousands of polls.
  EXPECT_LT(t.fake.waiter.waits, 20);
}

TEST(ReadLineTest, OutputIsFlushedBeforeWaiting) {
  StartedDoor t({.graphics = "M"});
  // The CR comes 3 seconds late, so ReadLine has to wait while output is pending.
  t.Type("\r", 3);
  t.Run([](Door& d) {
    PrintLine(d, "hello");
    ReadLine(d, "? ");
  });
  // The screen and the prompt went out in one write before the wait.
  EXPECT_EQ(t.fake.line->flushes, 2);
}

}  // namespace
}  // namespace tresk::testing
