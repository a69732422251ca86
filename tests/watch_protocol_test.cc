// The framed protocol between a door and its watchers: what goes out is
// read back as it was, and anything not a whole valid message fails the
// reader for good.

#include <gtest/gtest.h>

#include "watch/protocol.h"

namespace tresk::watch {
namespace {

// Draws in the middle of row 3 and in the last cell, row 25 column 80, so a frame made from it
// differs from a blank one at the far corner too.
Frame SomeFrame() {
  Screen screen;
  screen.SetColour(14, 1);
  screen.Locate(3, 10);
  screen.Write("Your Whim ?");
  screen.Locate(25, 80);
  screen.Write("x");
  return FrameOf(screen);
}

// Feeds the bytes in pieces of `step`, which must not be 0, and drains the reader after each
// piece, since one piece can complete several messages or none. The last piece may be shorter, as
// substr stops at the end.
std::vector<Message> ReadAll(Reader side, const std::string& bytes,
                             size_t step) {
  MessageReader reader(side);
  std::vector<Message> messages;
  for (size_t i = 0; i < bytes.size(); i += step) {
    EXPECT_TRUE(reader.Feed(std::string_view(bytes).substr(i, step)));
    while (auto m = reader.Next()) messages.push_back(*m);
  }
  EXPECT_FALSE(reader.failed());
  return messages;
}

TEST(WatchProtocol, PictureAndChangesRebuildTheScreenWhateverTheReadSizes) {
  Frame blank = FrameOf(Screen());
  Frame next = SomeFrame();
  // The picture has to come before the changes, which hold only the difference from `blank` and
  // mean nothing without it.
  std::string stream = EncodeHello(Mode::kSteer) + EncodePicture(blank) +
                       EncodeChanges(blank, next);
  // A step of 1 splits every header and payload; 7 cuts without regard to where messages begin.
  for (size_t step : {1u, 7u, 4096u}) {
    std::vector<Message> got = ReadAll(Reader::kWatcher, stream, step);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(HelloMode(got[0]), Mode::kSteer);
    // Starts zeroed, so whatever matches at the end came from the messages: the picture sets the
    // base and the diff is applied on top of it.
    Frame frame{};
    ApplyScreen(got[1], frame);
    EXPECT_EQ(got[2].type, Type::kDiff);
    ApplyScreen(got[2], frame);
    EXPECT_EQ(frame.cells, next.cells);
    EXPECT_EQ(frame.row, next.row);
    EXPECT_EQ(frame.column, next.column);
  }
}

TEST(WatchProtocol, AChangedScreenGoesAsAPictureWhenADiffWouldBeLonger) {
  Screen a, b;
  b.SetColour(15, 4);
  b.ClearAll();
  // 25 rows of 80 letters give 2000 characters, so a diff would have to carry nearly the whole
  // screen plus the position of each run.
  for (int i = 0; i < 25; ++i)
    b.Write(std::string(80, static_cast<char>('a' + i % 26)));
  std::string changes = EncodeChanges(FrameOf(a), FrameOf(b));
  // The first byte of an encoded message is its type, so no reader is needed here.
  EXPECT_EQ(static_cast<Type>(changes[0]), Type::kPicture);
}

TEST(WatchProtocol, StatusAndKeysRoundTrip) {
  CallStatus status{"42",          "/bbs/node1",  "/bbs/node1/DOOR.SYS",
                    "Jane Caller", "Springfield", "55",
                    "menu",        "3:07",        "telnet",
                    "no"};
  // Pieces of 3 bytes cut through the fields, which must be joined again before the status is
  // handed out.
  auto got = ReadAll(Reader::kWatcher, EncodeStatus(status), 3);
  ASSERT_EQ(got.size(), 1u);
  CallStatus back = StatusOf(got[0]);
  EXPECT_EQ(back.caller, "Jane Caller");
  EXPECT_EQ(back.lineKind, "telnet");
  EXPECT_EQ(back.watched, "no");

  // Keys travel from watcher to door, so the reader takes the door's side. One key carries a scan
  // code and the other a character.
  auto keys = ReadAll(
      Reader::kDoor, EncodeKey(Key{0, scan::kF10}) + EncodeKey(Key{'h', 0}), 1);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(KeyOf(keys[0]), (Key{0, scan::kF10}));
  EXPECT_EQ(KeyOf(keys[1]), (Key{'h', 0}));
}

TEST(WatchProtocol, ReaderFailsOnAnythingButAWholeValidMessage) {
  std::string picture = EncodePicture(SomeFrame());
  std::string badCursor = picture;
  // The cursor's row is third from the end. The screen has 25 rows, so 26 is the first bad value,
  // and the rest of the picture stays valid.
  badCursor[badCursor.size() - 3] = 26;  // row 26
  // The length 6 is given because the bytes include a zero, which would otherwise end the string
  // early.
  std::string runPastRow =
      Encode(Type::kDiff, std::string("\x01\x01\x00\x01\x50\x02", 6) + "aaaa");
  struct Case {
    const char* name;
    // The end that reads the bytes: a message that is well formed but meant for the other end must
    // fail as well.
    Reader side;
    std::string bytes;
  } cases[] = {
      {"unknown type", Reader::kDoor, Encode(static_cast<Type>(99))},
      {"a door's message sent to the door", Reader::kDoor, picture},
      {"a watcher's message sent to the watcher", Reader::kWatcher,
       EncodeKey(Key{'a', 0})},
      {"non-zero second byte", Reader::kDoor,
       std::string("\x06\x01\x02\x00"
                   "ab",
                   6)},
      {"length beyond the limit", Reader::kDoor,
       std::string("\x06\x00\xff\xff", 4)},
      {"key of three bytes", Reader::kDoor, Encode(Type::kKey, "abc")},
      {"key of two zeros", Reader::kDoor,
       Encode(Type::kKey, std::string(2, '\0'))},
      {"hello with a wrong magic", Reader::kDoor,
       Encode(Type::kHello, "XXXX\x01\x01")},
      {"hello with an unknown mode", Reader::kDoor,
       Encode(Type::kHello, "TRSK\x01\x07")},
      {"detach with a payload", Reader::kDoor, Encode(Type::kDetach, "x")},
      {"picture with the cursor off the screen", Reader::kWatcher, badCursor},
      {"diff run past column 80", Reader::kWatcher, runPastRow},
      {"status with a field cut short", Reader::kWatcher,
       Encode(Type::kStatus, std::string("\x05"
                                         "ab",
                                         3))},
      {"refusal with a control character", Reader::kWatcher,
       Encode(Type::kRefused, "no\x1b[2J")},
  };
  for (const Case& c : cases) {
    MessageReader reader(c.side);
    reader.Feed(c.bytes);
    // Drains whatever the reader will give, so that a fault found only when a message is taken out
    // has also shown itself before the check.
    while (reader.Next()) {
    }
    EXPECT_TRUE(reader.failed()) << c.name;
    // Failed for good: a valid message after it is not read.
    reader.Feed(EncodeKey(Key{'a', 0}));
    EXPECT_FALSE(reader.Next().has_value()) << c.name;
  }
}

TEST(WatchProtocol, AMessageCutShortIsNeverHandedOut) {
  std::string key = EncodeKey(Key{'q', 0});
  MessageReader reader(Reader::kDoor);
  // A key's payload is two bytes, so the header promises one more than arrives. The reader must
  // wait for it, which is a different state from having failed.
  reader.Feed(key.substr(0, key.size() - 1));
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_TRUE(reader.mid_message());
  EXPECT_FALSE(reader.failed());
}

}  // namespace
}  // namespace tresk::watch
