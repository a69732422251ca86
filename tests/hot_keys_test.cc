/*
 * Presses keys on a fake console and checks which of them act as hot keys and which stay ordinary
 * input. Some tests run a door body to its end and compare what was sent, while the others call
 * the matcher or the key poller directly.
 */
#include "door/hot_keys.h"

#include <gtest/gtest.h>

#include "door/input.h"
#include "door/output.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

TEST(HotKeysTest, F2EndsTheCallAtOnceWithOnlyAClearScreen) {
  StartedDoor t({.graphics = "G"});
  t.Press(Key{0, scan::kF2}, 7);
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d, "> "); }));
  EXPECT_EQ(t.fake.clock.Elapsed(), 7000);
  // The prompt was sent before the key came, and ending the call adds only the form feed and a
  // line end. The notice checked below is on the console screen and not among the sent bytes.
  EXPECT_EQ(t.Sent(), "> \f\r\n");
  // The sysop still sees why the call ended.
  EXPECT_EQ(t.Row(4).substr(0, 54),
            " ***** User returned to board.  No message sent  *****");
  EXPECT_EQ(t.fake.console.screen().At(4, 2).attr, 15);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.DoorLog(), "");
}

TEST(HotKeysTest, HotKeysNeverReachTheInput) {
  StartedDoor t({.graphics = "M"});
  for (Key key : {Key{3, 0}, Key{19, 0}, Key{16, 0}, Key{0, scan::kUp},
                  Key{'a', 0}, Key{0, scan::kDown}, Key{13, 0}}) {
    t.Press(key);
  }
  std::string line;
  t.Run([&](Door& d) { line = ReadLine(d); });
  EXPECT_EQ(line, "a");
  EXPECT_EQ(t.Sent(), "a\r\n");
}

TEST(HotKeysTest, F7IsAnOrdinaryKeyInALocalRun) {
  StartedDoor local({.remote = false});
  EXPECT_EQ(MatchHotKey(*local.door, Key{0, scan::kF7}), std::nullopt);
  StartedDoor remote;
  EXPECT_EQ(MatchHotKey(*remote.door, Key{0, scan::kF7}), HotKey::kChat);
  EXPECT_EQ(MatchHotKey(*remote.door, Key{0, scan::kF1}), std::nullopt);
  EXPECT_EQ(MatchHotKey(*remote.door, Key{0, scan::kLeft}), std::nullopt);
}

TEST(HotKeysTest, KeysBeforeStartUpArmsThemAreOrdinary) {
  StartedDoor t;
  t.door->sysop.hotKeys.armed = false;
  t.Press(Key{0, scan::kF2});
  PollConsoleKeys(*t.door);
  EXPECT_TRUE(t.door->sysop.hotKeys.pending.empty());
  // An unarmed key goes to the keyboard queue instead of the pending hot keys.
  ASSERT_EQ(t.door->sysop.keyboard.size(), 1u);
  EXPECT_TRUE(t.door->sysop.keyboard.front() == (Key{0, scan::kF2}));
}

TEST(HotKeysTest, KeysWaitDuringADelay) {
  StartedDoor t;
  t.Press(Key{0, scan::kF2}, 1);
  EXPECT_TRUE(t.Run([](Door& d) {
    Pause(d, 2);
    PrintLine(d, "after the pause");
  }));
  // F2 comes after 1 second, yet the clock shows the full 2000 ms and the line after the pause
  // still goes out ahead of the clear screen.
  EXPECT_EQ(t.fake.clock.Elapsed(), 2000);
  EXPECT_EQ(t.Sent(), "after the pause\r\n\f\r\n");
}

}  // namespace
}  // namespace tresk::testing
