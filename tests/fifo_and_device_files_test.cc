// A FIFO or a device where the call reads one of its files: the call never
// waits on it nor reads it without end. A FIFO fails with 68 (device
// unavailable), naming the file; a device is read as far as the file's
// bound (a text to its lines, at most 1 MB; BOX.DAT to its size, none),
// and /dev/null takes appends.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "door/startup.h"
#include "formats/box_file.h"
#include "game/game_start.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "tests/support/box_fixture.h"
#include "tests/support/child_within.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kDeadlineMs = 20000;
const char kRent[] = "S\rO\rmy item\r1\r2\r3\r4\r\rQ\rQ\r";

// The DOS error number of the door.err entry, or 0 when there is none.
int ErrorNumber(const TempDir& dir) {
  const std::string mark = " * ERROR ";
  std::string log = dir.Read("door.err");
  size_t at = log.find(mark);
  return at == std::string::npos ? 0 : std::stoi(log.substr(at + mark.size()));
}

enum class Kind { kFifo, kZero, kNull };

// Puts a FIFO, or a link to /dev/zero or /dev/null, at `name` in `dir`.
void MakeSpecial(const TempDir& dir, const std::string& name, Kind kind) {
  std::filesystem::remove(dir.File(name));
  if (kind == Kind::kFifo) {
    ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0666), 0);
  } else {
    std::filesystem::create_symlink(
        kind == Kind::kZero ? "/dev/zero" : "/dev/null", dir.File(name));
  }
}

TEST(FifoAndDeviceFilesTest, AFifoOrDevZeroAsAFileOfTheCallEndsPromptly) {
  struct Case {
    const char* name;
    Kind kind;
    int error;         // the door.err entry; 0 for none
    const char* sent;  // what the caller then received, in part
  } cases[] = {
      {"DOOR.SYS", Kind::kFifo, 68, ""},
      {"DOOR.SYS", Kind::kZero, 62, ""},
      {"LOCKOUT.LST", Kind::kFifo, 68, ""},
      {"LOCKOUT.LST", Kind::kZero, 0, "Your combination number is"},
      {"BOX.DAT", Kind::kFifo, 68, ""},
      {"BOX.DAT", Kind::kZero, 75, ""},
      {"BOX.DAT.jnl", Kind::kFifo, 68, ""},
      {"BOX.DAT.jnl", Kind::kZero, 0, "Your combination number is"},
      // Appended to as NUL was on DOS: written nowhere, and no fault.
      {"door.log", Kind::kNull, 0, "Your combination number is"},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.name) + (c.kind == Kind::kFifo   ? " a FIFO"
                               : c.kind == Kind::kZero ? " /dev/zero"
                                                       : " /dev/null");
    TestCall call;
    call.drop.graphics = "NG";
    call.WriteBoard();
    if (std::string(c.name) != "BOX.DAT") {
      call.dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
    }
    MakeSpecial(call.dir, c.name, c.kind);
    call.Type(kRent);
    int status = RunInChildWithin(kDeadlineMs, [&] {
      RunDoor(call.fake.platform, {}, tresk::GameStart);
      return call.Sent().find(c.sent) == std::string::npos ? 1 : 0;
    });
    ASSERT_NE(status, kChildKilledAtDeadline) << what << ": the call waits";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << what << ": status " << status;
    EXPECT_EQ(ErrorNumber(call.dir), c.error) << what;
  }
}

// The failure names the file the call could not use.
TEST(FifoAndDeviceFilesTest, AFifoIsNamedInTheError) {
  TempDir dir;
  dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
  for (const char* name : {"BOX.DAT", "BOX.DAT.jnl"}) {
    MakeSpecial(dir, name, Kind::kFifo);
    int status = RunInChildWithin(kDeadlineMs, [&] {
      try {
        BoxFile(PosixFileSystem(), dir.File("BOX.DAT"))
            .AppendBox(RentedBox("Bob", "Town", "Tin", "1111"));
      } catch (const DosError& error) {
        bool named = error.detail.starts_with(dir.File(name) + ": ");
        return error.number == 68 && named ? 0 : 1;
      }
      return 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": status " << status;
    std::filesystem::remove(dir.File(name));
    dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
  }
}

// A replaced file (TRESK.SYS, LASTPLAY.DAT) that is a FIFO is not replaced,
// nor anything made beside it.
TEST(FifoAndDeviceFilesTest, AFifoIsNeverReplaced) {
  TempDir dir;
  MakeSpecial(dir, "TRESK.SYS", Kind::kFifo);
  try {
    ReplaceFile(PosixFileSystem(), dir.File("TRESK.SYS"), "OPEN\r\n");
    ADD_FAILURE() << "replaced";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, 68);
    EXPECT_EQ(error.detail,
              dir.File("TRESK.SYS") + ": a FIFO or a socket, not a file");
  }
  EXPECT_FALSE(std::filesystem::is_regular_file(dir.File("TRESK.SYS")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A device as BOX.DAT holds as many boxes as its size: none, however much
// it would give; and it keeps none.
TEST(FifoAndDeviceFilesTest, DevZeroAsBoxDatHoldsNoBoxes) {
  TempDir dir;
  MakeSpecial(dir, "BOX.DAT", Kind::kZero);
  int status = RunInChildWithin(kDeadlineMs, [&] {
    BoxFile boxes(PosixFileSystem(), dir.File("BOX.DAT"));
    long seen = 0;
    boxes.ForEachBox(1, [&](long, const BoxRecord&) { return ++seen < 5; });
    bool none = seen == 0 && boxes.boxCount() == 0 &&
                !boxes.FindOwnedBox("Alice").has_value();
    try {
      boxes.AppendBox(RentedBox("Bob", "Town", "Tin", "1111"));
    } catch (const DosError& error) {
      return none && error.number == 75 ? 0 : 1;
    }
    return 2;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status;
}

}  // namespace
}  // namespace tresk::testing
