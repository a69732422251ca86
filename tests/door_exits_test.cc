/*
 * Ends a started door in each of several ways and checks what is left behind: bytes sent to the
 * caller, log entries, the state of the line and the local screen. Hang-ups and signals are set
 * beforehand as moments in fake milliseconds, and they strike while the door waits in ReadLine or
 * Pause. Run gives true when the door ended inside the function it was handed. The fake day starts
 * at 10:00:00, so a log time tells when the end was noticed.
 */
#include "door/exits.h"

#include <gtest/gtest.h>

#include "door/input.h"
#include "door/output.h"
#include "platform/dos_error.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

TEST(CarrierLostTest, HangUpAtAPromptEndsTheDoorAndLogs) {
  StartedDoor t({.graphics = "M"});
  // The line itself drops here, half a minute into the prompt. The log time 10:00:30 shows that
  // the wait ended at that moment, not at a later timeout.
  t.fake.line->hangUpAt = 30000;
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d, "? "); }));
  EXPECT_EQ(t.fake.clock.Elapsed(), 30000);
  EXPECT_EQ(t.Sent(), "? ");
  EXPECT_EQ(t.DoorLog(), " *** Lost Carrier! ***....: 10:00:30\r\n");
  EXPECT_TRUE(t.fake.line->closed);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.fake.line->writesAfterClose, 0);
}

TEST(CarrierLostTest, SighupAloneIsCarrierLost) {
  StartedDoor t;
  // The line still reports its carrier; the signal alone has to end the wait and take the same way
  // out.
  t.fake.waiter.hangupAt = 5000;
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  EXPECT_EQ(t.fake.clock.Elapsed(), 5000);
  EXPECT_EQ(t.DoorLog(), " *** Lost Carrier! ***....: 10:00:05\r\n");
  EXPECT_TRUE(t.fake.line->closed);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.Sent(), "");
}

// The notice is 29 characters long, and the columns follow (80 - length) / 2, rounded down and at
// least 1. A name of 20 gives 49 characters and column 15; a name of 50 gives 79, where 0 is
// raised to 1.
TEST(CarrierLostTest, TheNoticeIsCentredForShortAndLongNames) {
  const std::string notice = "Carrier Lost! - Returning to ";
  struct Case {
    size_t nameLength;
    int column;
  } cases[] = {{20, 15}, {4, 23}, {49, 1}, {50, 1}, {60, 1}};
  for (const Case& c : cases) {
    StartedDoor t;
    t.door->node.config.boardName = std::string(c.nameLength, 'B');
    t.fake.line->hangUpAt = 1000;
    t.Run([](Door& d) {
      NewScreen(d, StatusLine::kMain);
      ReadLine(d);
    });
    // The sysop saw the notice on row 6 before the screen was reset.
    std::string shown = std::string(c.column - 1, ' ') + notice +
                        std::string(c.nameLength, 'B');
    // Pads a short row and cuts a long one: with a name of 60 the text is 89 characters, and the
    // row keeps the first 80.
    shown.resize(80, ' ');
    int frames = 0;
    // The last screen no longer holds the notice, so the recorded frames are searched. It may
    // stand in several of them; one is enough.
    for (const Screen& frame : t.fake.console.frames()) {
      if (frame.RowText(6) != shown) continue;
      ++frames;
      EXPECT_EQ(frame.At(6, c.column).attr, 15) << c.nameLength;
    }
    EXPECT_GT(frames, 0) << c.nameLength;
    EXPECT_EQ(t.Sent(), "\f\r\n");  // nothing more to the caller
  }
}

// The entry goes to door.err and carries the number but not the file name. The door log stays
// empty, and the caller sees just what was printed before.
TEST(ErrorExitTest, WritesTheNumberedEntryAndNothingToTheCaller) {
  StartedDoor t;
  EXPECT_TRUE(t.Run([](Door& d) {
    PrintLine(d, "before");
    ErrorExit(d, {61, "a file"});
  }));
  EXPECT_EQ(t.dir.Read("door.err"),
            std::string(60, '-') + "\r\n * ERROR 61 03-14-1996 at 10:00:00\r\n");
  EXPECT_EQ(t.Sent(), "before\r\n");
  EXPECT_EQ(t.DoorLog(), "");
  EXPECT_TRUE(t.fake.line->dtrRaised);
}

// The error entry cannot be written here. That second failure must not keep the door from closing
// the line and leaving DTR raised.
TEST(ErrorExitTest, AnUnwritableLogDirectoryStillExits) {
  StartedDoor t;
  t.door->node.config.logDir = "no/such/dir/";
  EXPECT_TRUE(t.Run([](Door& d) { ErrorExit(d, {53, "a file"}); }));
  EXPECT_TRUE(t.fake.line->closed);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.Sent(), "");
  EXPECT_FALSE(t.dir.Exists("door.err"));
}

TEST(ReturnToBoardTest, SaysGoodbyeAndRaisesDtr) {
  StartedDoor t({.graphics = "G"});
  EXPECT_TRUE(t.Run([](Door& d) { ReturnToBoard(d); }));
  EXPECT_EQ(t.Sent(),
            "\r\n\x1b[1;37;40m Now Returning to Test Board. . . .\r\n");
  EXPECT_TRUE(t.fake.line->dtrRaised);
  // The screen is back in text mode: cleared, grey on black.
  EXPECT_EQ(t.Row(2), std::string(80, ' '));
  EXPECT_EQ(t.fake.console.screen().Foreground(), 7);
}

TEST(TerminateTest, SigtermClosesEverythingWithoutALogLine) {
  StartedDoor t;
  t.fake.waiter.terminateAt = 2000;
  EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
  EXPECT_EQ(t.fake.clock.Elapsed(), 2000);
  EXPECT_TRUE(t.fake.line->closed);
  EXPECT_TRUE(t.fake.line->dtrRaised);
  EXPECT_EQ(t.Sent(), "");
  EXPECT_EQ(t.DoorLog(), "");
  EXPECT_FALSE(t.dir.Exists("door.err"));
}

// The signal has to wake the wait itself: a pause that looked for it between whole seconds would
// end at 1000 ms.
TEST(TerminateTest, SigtermCutsADelayShort) {
  StartedDoor t;
  t.fake.waiter.terminateAt = 500;
  EXPECT_TRUE(t.Run([](Door& d) { Pause(d, 8); }));
  EXPECT_EQ(t.fake.clock.Elapsed(), 500);
}

TEST(PauseTest, SleepsTheWholeSecondsAndReadsNoInput) {
  StartedDoor t({.graphics = "M"});
  t.Type("typed\r");
  std::string unread;
  t.Run([&](Door& d) {
    Pause(d, 2);
    // Reads what is left on the line itself, to show that the pause took no byte of it. An empty
    // typeAhead alone would not tell if the bytes had been thrown away.
    while (d.output.line->ByteWaiting())
      unread += static_cast<char>(d.output.line->ReadByte());
  });
  EXPECT_EQ(t.fake.clock.Elapsed(), 2000);
  // A bound on the number of waits, so that a pause that polls in small steps fails even if its
  // total time is right.
  EXPECT_LE(t.fake.waiter.waits, 2);
  EXPECT_EQ(unread, "typed\r");
  EXPECT_EQ(t.door->input.typeAhead, "");
  EXPECT_EQ(t.Sent(), "");
}

}  // namespace
}  // namespace tresk::testing
