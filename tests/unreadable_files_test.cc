// Whole calls that meet a file they may not read (70) or a directory that
// is not there (76): the door ends through its failure exit, with door.err
// where it can be written, and returns 0 even where it cannot.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "door/startup.h"
#include "game/game_start.h"
#include "tests/support/box_fixture.h"
#include "tests/support/forked_call.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kCannotDropPrivileges = 77;
constexpr int kCallerGotBytes = 3;
constexpr uid_t kNobody = 65534;

// The DOS error number of the door.err entry, or 0 when there is none.
int ErrorNumber(const TempDir& dir, const std::string& name = "door.err") {
  const std::string mark = " * ERROR ";
  std::string log = dir.Read(name);
  size_t at = log.find(mark);
  return at == std::string::npos ? 0 : std::stoi(log.substr(at + mark.size()));
}

// Permission bits do not stop root from reading, so a root test process
// runs the call in a child that has become an ordinary user.
bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
         setuid(kNobody) == 0 && geteuid() == kNobody;
}

TEST(UnreadableFilesTest, EachFileTheCallReadsEndsItWithPermissionDenied) {
  for (const char* name : {"DOOR.CFG", "DOOR.SYS", "LOCKOUT.LST", "TRESK.SYS",
                           "TRESK.DAT", "LASTPLAY.DAT"}) {
    TestCall call;
    call.WriteBoard();
    ASSERT_EQ(chmod(call.dir.File(name).c_str(), 0), 0);
    ASSERT_EQ(chmod(call.dir.path().c_str(), 0777), 0);  // door.err goes here
    int status = RunInChild([&] {
      if (!BecomeOrdinaryUser()) return kCannotDropPrivileges;
      RunDoor(call.fake.platform, {}, tresk::GameStart);
      return call.Sent().empty() ? 0 : kCallerGotBytes;
    });
    if (ExitedWith(status, kCannotDropPrivileges)) {
      GTEST_SKIP() << "running as root without the right to become a user";
    }
    EXPECT_TRUE(ExitedWith(status, 0)) << name << ": status " << status;
    EXPECT_EQ(ErrorNumber(call.dir), 70) << name;
    EXPECT_EQ(call.dir.Read("door.log"), "") << name;
  }
}

TEST(UnreadableFilesTest, LogDirectoryMissingEndsTheCallWithoutAnyEntry) {
  TestCall call;
  call.config.logDir = "nolog\\";
  EXPECT_EQ(call.Run(), 0);
  // door.log cannot be written, and then neither can door.err: the door
  // still closes the line and exits, and creates no directory.
  EXPECT_TRUE(call.fake.line->closed);
  EXPECT_TRUE(call.fake.line->dtrRaised);
  EXPECT_EQ(call.Sent(), "");
  EXPECT_FALSE(call.dir.Exists("nolog"));
  EXPECT_FALSE(call.dir.Exists("door.err"));
}

TEST(UnreadableFilesTest, NewsFileInAMissingDirectoryIsPathNotFound) {
  struct Case {
    const char* plain;
    const char* ansi;
    const char* written;  // the news file written before the failure
  } cases[] = {
      {"nonews\\news.txt", "news.ans", nullptr},
      {"news.txt", "nonews\\news.ans", "news.txt"},
  };
  for (const Case& c : cases) {
    TestCall call;
    call.config.plainNewsFile = c.plain;
    call.config.ansiNewsFile = c.ansi;
    call.dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
    call.Type("S\rC\r1\r1;2;3;4\r\rQ\rQ\r");
    EXPECT_EQ(call.Run(), 0);
    EXPECT_EQ(ErrorNumber(call.dir), 76) << c.plain;
    EXPECT_EQ(call.dir.Read("BOX.DAT").back(), 'Y') << c.plain;
    for (const char* news : {"news.txt", "news.ans"}) {
      bool written = c.written != nullptr && std::string(news) == c.written;
      EXPECT_EQ(call.dir.Exists(news), written) << c.plain << " " << news;
    }
  }
}

}  // namespace
}  // namespace tresk::testing
