// Inputs that the fuzz targets found or tried, kept as plain tests of the
// same readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_config.h"
#include "door/drop_file.h"
#include "formats/text_file.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// A drop file that gives the caller more minutes than a number holds must
// still make an ordinary call: the minutes on row 1 never turn negative,
// and the prompt's wait sleeps instead of waking every millisecond.
TEST(FuzzRegressionTest, HugeMinutesLeftMakeAnOrdinaryCall) {
  for (const char* minutes : {"99999999999999999999", "1e400"}) {
    TestCall call;
    call.drop.minutes = minutes;
    EXPECT_EQ(call.Run(), 0) << minutes;
    EXPECT_NE(call.Sent().find("No input in 5 minutes."), std::string::npos)
        << minutes;
    EXPECT_LT(call.fake.waiter.waits, 1000) << minutes;
    std::string negative;
    for (const Screen& frame : call.fake.console.frames()) {
      std::string top = frame.RowText(1);
      if (top.find("Time Remining:-") != std::string::npos) negative = top;
    }
    EXPECT_EQ(negative, "") << minutes;
  }
}

TEST(FuzzRegressionTest, TrickyTextFilesReadAsLines) {
  // The reader takes 64 KB at a time: here the CR of the second line is the
  // last byte of the first block and its LF the first of the next.
  std::string a(32767, 'a');
  std::string b(32766, 'b');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF across a block", a + "\r\n" + b + "\r\nc", {a, b, "c"}},
      {"Ctrl-Z first", "\x1a\r\nafter\r\n", {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("T.TXT", c.bytes);
    EXPECT_EQ(ReadTextLines(PosixFileSystem(), dir.File("T.TXT")), c.lines)
        << c.what;
  }
}

TEST(FuzzRegressionTest, TrickyDropAndConfigFiles) {
  TempDir dir;
  // Lines ended by CR alone are one long line: the drop file is short.
  std::string crOnly;
  for (int n = 0; n < 52; ++n) crOnly += "COM1:\r";
  for (DropFileMode mode : {DropFileMode::kStrict, DropFileMode::kRelaxed}) {
    DropFileResult result = ParseDoorSys(crOnly, mode);
    ASSERT_TRUE(std::holds_alternative<DropFileError>(result))
        << "a CR-only drop file was read";
    EXPECT_EQ(std::get<DropFileError>(result).number, dos::kInputPastEnd);
  }
  // Colour numbers past any range are cut to the palette.
  dir.Write("DOOR.CFG", "a\nb\nc\nd\ne\n1e999\n-1e999\nh\ni\nj\nk");
  DoorConfig config = ReadDoorConfig(PosixFileSystem(), dir.File("DOOR.CFG"));
  EXPECT_EQ(config.statusForeground, 15);
  EXPECT_EQ(config.statusBackground, 0);
}

}  // namespace
}  // namespace tresk::testing
