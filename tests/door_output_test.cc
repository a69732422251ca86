/*
 * Prints through a started door and compares two results of the same calls: the bytes sent to the
 * caller and the cells of the local screen. Colour shows locally in each mode, but goes down the
 * line as escape codes just for an ANSI caller. The pauses are fed typed input in advance and
 * checked for their prompts, the echo and the paging state they leave. The last test looks at when
 * the output leaves, not at what it is.
 */
#include "door/output.h"

#include <gtest/gtest.h>

#include "door/input.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

TEST(DoorOutputTest, AnsiCallerGetsColoursAndPlainCallerNone) {
  for (const char* mode : {"G", "M"}) {
    StartedDoor t({.graphics = mode});
    t.Run([](Door& d) {
      NewScreen(d, StatusLine::kMain);
      PrintColoured(d, DoorColour::kYellow, "Hi ");
      PrintColoured(d, DoorColour::kWhiteOnBlue, "there");
      PrintLine(d);
      PrintLine(d, "end");
    });
    // A colour code goes out in front of its own text. PrintLine adds none, so "end" follows bare,
    // and the plain caller gets the same text without the codes.
    std::string expected = std::string(mode) == "G"
                               ? "\f\r\n\x1b[1;33;40mHi \x1b[1;37;44mthere\r\nend\r\n"
                               : "\f\r\nHi there\r\nend\r\n";
    EXPECT_EQ(t.Sent(), expected) << mode;
    // The local screen shows the colours in both modes.
    const Screen& screen = t.fake.console.screen();
    EXPECT_EQ(screen.Text(2, 1, 8), "Hi there");
    EXPECT_EQ(screen.At(2, 1).attr, 14);
    // The background is in the upper four bits: 15 | (1 << 4) is 31, white on blue.
    EXPECT_EQ(screen.At(2, 4).attr, 15 | (1 << 4));
  }
}

TEST(DoorOutputTest, LocalRunWritesNoLineButShowsColours) {
  StartedDoor t({.remote = false});
  t.Run([](Door& d) {
    NewScreen(d, StatusLine::kMain);
    PrintColoured(d, DoorColour::kBrightRed, "red");
    PrintLine(d);
  });
  EXPECT_EQ(t.Sent(), "");
  EXPECT_EQ(t.fake.console.screen().At(2, 1).attr, 12);
  // With no line to send to, a colour code must not be kept waiting either, or it would stay in
  // the output state.
  EXPECT_EQ(t.door->output.pendingPrefix, "");
}

// Whatever is typed before Enter is echoed and otherwise ignored.
TEST(DoorOutputTest, PressEnterPauseAndItsBytes) {
  StartedDoor t({.graphics = "G"});
  t.Type("anything\r");
  t.Run([](Door& d) { PressEnterPause(d); });
  EXPECT_EQ(t.Sent(),
            "\x1b[1;37;40mPress \x1b[1;34;40m[\x1b[1;33;40mENTER\x1b[1;34;40m]"
            "\x1b[1;37;40m to continue\x1b[1;37;40m...anything\r\n");
}

TEST(DoorOutputTest, MorePauseAsksUntilEnterOrN) {
  struct Case {
    const char* typed;
    const char* sent;
    bool nonStop;
  } cases[] = {
      {"\r", "More: [Enter] to Continue, or [N]onstop? \r\n", false},
      // Any line ending in n counts; any other asks again.
      {"x\rxn\r",
       "More: [Enter] to Continue, or [N]onstop? x\r\n"
       "More: [Enter] to Continue, or [N]onstop? xn\r\n",
       true},
      {"n\r", "More: [Enter] to Continue, or [N]onstop? n\r\n", true},
  };
  for (const Case& c : cases) {
    StartedDoor t({.graphics = "M"});
    t.Type(c.typed);
    t.Run([](Door& d) {
      // The count must not be zero, or MorePause returns without asking. Once answered, it is back
      // at 0, ready for the next page.
      d.output.pageLineCount = 20;
      MorePause(d);
    });
    EXPECT_EQ(t.Sent(), c.sent) << c.typed;
    EXPECT_EQ(t.door->output.nonStop, c.nonStop) << c.typed;
    EXPECT_EQ(t.door->output.pageLineCount, 0);
  }
}

// Two separate reasons for silence: no lines since the last pause, and lines to page after the
// caller has chosen nonstop.
TEST(DoorOutputTest, MorePauseStaysSilentWhenNothingToPage) {
  StartedDoor t({.graphics = "M"});
  t.Run([](Door& d) {
    d.output.pageLineCount = 0;
    MorePause(d);
    d.output.pageLineCount = 5;
    d.output.nonStop = true;
    MorePause(d);
  });
  EXPECT_EQ(t.Sent(), "");
}

TEST(DoorOutputTest, AFullScreenLeavesInOneWrite) {
  StartedDoor t({.graphics = "G"});
  t.Type("\r", 1);
  t.Run([](Door& d) {
    NewScreen(d, StatusLine::kMain);
    for (int i = 0; i < 22; ++i) {
      PrintColoured(d, DoorColour::kBrightCyan, std::string(70, 'x'));
      PrintLine(d);
    }
    // Waiting for input is what sends the held output, so the caller sees the whole screen before
    // being asked for a key.
    ReadLine(d);
  });
  // Each row is a 10-byte colour code, 70 characters and CR LF, 82 bytes in all. With the 3 bytes
  // of the clear screen the first write ends at 3 + 22 * 82 = 1807, and the echo of Enter ends the
  // second at 1809.
  std::string screen = "\f\r\n";
  for (int i = 0; i < 22; ++i)
    screen += "\x1b[1;36;40m" + std::string(70, 'x') + "\r\n";
  EXPECT_EQ(t.Sent(), screen + "\r\n");
  // The screen, then the echo.
  EXPECT_EQ(t.fake.line->flushEnds,
            (std::vector<size_t>{screen.size(), screen.size() + 2}));
}

}  // namespace
}  // namespace tresk::testing
