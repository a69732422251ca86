/*
 * Checks the DOS view of files on a POSIX file system: names looked up without regard to case,
 * text that ends at Ctrl-Z, appends and replaces, and failures reported as DosError numbers. Each
 * test that touches files works in a TempDir of its own and compares the bytes left on disk.
 * Replacing goes through a temporary file and a rename, so several tests check what that does to
 * links, permissions and leftovers.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "formats/text_file.h"
#include "platform/dos_error.h"
#include "platform/file_exists.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// Runs the step and turns a thrown DosError into its number, with 0 for a step that succeeds.
// Other exceptions pass through and fail the test.
int ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const DosError& error) {
    return error.number;
  }
  return 0;
}

// Lookup goes part by part: "logs" finds the existing "Logs", and a last part without a match
// keeps its own spelling. An absolute path is not put under the base directory. FileExists accepts
// a directory as well, but not an empty name.
TEST(DosFilesTest, NamesAreFoundWithoutRegardToCase) {
  TempDir dir;
  dir.Write("Logs/DOOR.SYS", "x");
  EXPECT_EQ(ResolveDosPath(PosixFileSystem(), dir.path(), "logs\\door.sys"),
            dir.path() + "/Logs/DOOR.SYS");
  // A name that matches nothing is created as written.
  EXPECT_EQ(ResolveDosPath(PosixFileSystem(), dir.path(), "logs\\new.TXT"),
            dir.path() + "/Logs/new.TXT");
  EXPECT_EQ(ResolveDosPath(PosixFileSystem(), dir.path(), "/tmp"), "/tmp");
  EXPECT_TRUE(FileExists(PosixFileSystem(), dir.path(), "LOGS"));
  EXPECT_TRUE(FileExists(PosixFileSystem(), dir.path(), "logs/door.SYS"));
  EXPECT_FALSE(FileExists(PosixFileSystem(), dir.path(), ""));
  EXPECT_FALSE(FileExists(PosixFileSystem(), dir.path(), "BOX.DAT"));
}

TEST(DosFilesTest, ReadingATextFileKeepsWhatItsParserCanNeed) {
  TempDir dir;
  dir.Write("a.txt", "one\r\ntwo\nlast");
  dir.Write("b.txt", "one\r\n\x1a after the end");
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir.File("a.txt")),
            "one\r\ntwo\nlast");
  // The last argument limits how many lines are read, here to the first one with its line end.
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir.File("a.txt"), 1), "one\r\n");
  // Ctrl-Z ends the text. It is kept itself, so a parser can see it, and what follows is dropped.
  EXPECT_EQ(ReadTextFile(PosixFileSystem(), dir.File("b.txt")), "one\r\n\x1a");
  // A last line without a line end still counts as a line.
  EXPECT_EQ(ReadTextLines(PosixFileSystem(), dir.File("a.txt")),
            (std::vector<std::string>{"one", "two", "last"}));
}

TEST(DosFilesTest, A10MegabyteLineCostsNo10Megabytes) {
  TempDir dir;
  // A Ctrl-Z in the part of the line that is cut off ends nothing.
  dir.Write("big.txt", std::string(10 << 20, 'x') + "\x1a\r\nnext\r\n");
  std::string bytes = ReadTextFile(PosixFileSystem(), dir.File("big.txt"));
  // After the cut line come at most its own line end and "next\r\n", 8 bytes, so a margin of 10 is
  // enough to show that the rest of the 10 MiB was not kept.
  EXPECT_LE(bytes.size(), kMaxTextLine + 10);
  std::vector<std::string> lines = DosTextLines(bytes);
  ASSERT_EQ(lines.size(), 2u);
  // The long line is cut at kMaxTextLine and its remainder skipped, not handed out as further
  // lines, which is why exactly two lines come back.
  EXPECT_EQ(lines[0], std::string(kMaxTextLine, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(DosFilesTest, FailuresCarryTheirDosNumbers) {
  TempDir dir;
  dir.Write("short.txt", "one\r\n");
  dir.Write("ro.txt", "old");
  chmod(dir.File("ro.txt").c_str(), 0444);
  EXPECT_EQ(
      ErrorOf([&] { TextReader r(PosixFileSystem(), dir.File("missing")); }),
      53);
  // Opening a path in a missing directory gives the same errno as a missing file, so the reader
  // has to tell the two apart to report 76 and not 53.
  EXPECT_EQ(
      ErrorOf([&] { TextReader r(PosixFileSystem(), dir.File("nodir/x")); }),
      76);
  EXPECT_EQ(ErrorOf([&] {
              TextReader r(PosixFileSystem(), dir.File("short.txt"));
              r.Required();
              // The file has one line. The first Required() takes it and the second finds the end,
              // which is error 62.
              r.Required();
            }),
            62);
  EXPECT_EQ(ErrorOf([&] {
              AppendToFile(PosixFileSystem(), dir.File("nodir/log"), "x");
            }),
            76);
  // A rename needs write permission on the directory, not on the file it replaces. The 70
  // therefore shows that the old file's own read-only mode is respected, and its text must be
  // unchanged.
  EXPECT_EQ(ErrorOf([&] {
              ReplaceFile(PosixFileSystem(), dir.File("ro.txt"), "new");
            }),
            70);
  EXPECT_EQ(dir.Read("ro.txt"), "old");
}

TEST(DosFilesTest, ReplaceLeavesNoTemporaryFileBehind) {
  TempDir dir;
  dir.Write("TRESK.SYS", "CLOSED\r\n");
  ReplaceFile(PosixFileSystem(), dir.File("TRESK.SYS"), "OPEN\r\n");
  EXPECT_EQ(dir.Read("TRESK.SYS"), "OPEN\r\n");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // The new directory held one file before the replace, so a second entry could only be a
  // leftover.
  EXPECT_EQ(entries, 1);
}

// Renaming over a link would put a plain file in its place and leave the shared file as it was.
// The replace has to follow the link first and work on the file it points to.
TEST(DosFilesTest, ReplaceThroughALinkKeepsTheLink) {
  TempDir dir;
  dir.Write("shared/TRESK.SYS", "CLOSED\r\n");
  dir.Write("node1/.keep", "");
  std::filesystem::create_symlink(dir.File("shared/TRESK.SYS"),
                                  dir.File("node1/TRESK.SYS"));
  ReplaceFile(PosixFileSystem(), dir.File("node1/TRESK.SYS"), "OPEN\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("node1/TRESK.SYS")));
  EXPECT_EQ(dir.Read("shared/TRESK.SYS"), "OPEN\r\n");
}

// A replace killed between creating its temporary file and the rename
// leaves it behind; the next replace in that directory removes it once it
// can lock it and it is older than its writer needs to lock it: a minute
// for one of this host, a day for another host's. A writer's lock keeps
// its file, whatever its process id says.
TEST(DosFilesTest, TemporaryFilesOfGoneWritersAreRemovedByTheNextReplace) {
  TempDir dir;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  // The child must be reaped: until then it still holds its process id and would not count as
  // gone.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string mine = TemporaryPrefix();  // .tresk.HOST.PID.
  // ".tresk." is 7 characters long, so the host name runs from index 7 to the next dot:
  // ".tresk.box.123." gives "box".
  const std::string host = mine.substr(7, mine.find('.', 7) - 7);
  const std::string deadWriter =
      ".tresk." + host + "." + std::to_string(gone) + ".";
  const std::string otherHost =
      ".tresk.other-host." + std::to_string(gone) + ".";
  constexpr long kDay = 86400;
  // The ages lie on both sides of the limits: 59 and 120 seconds for a writer on this host, 120
  // seconds and a day plus 60 for another host. The older form ".tresk-" with six characters gets
  // the one-day limit. Names that match neither form stay however old they are.
  struct Case {
    std::string name;
    long ageSeconds;
    bool locked;  // held by a live writer
    bool removed;
  } cases[] = {
      {deadWriter + "abc123", 0, false, false},  // may not be locked yet
      {deadWriter + "abc124", 59, false, false},
      {deadWriter + "abc125", 120, false, true},
      {deadWriter + "abc126", 120, true, false},
      {mine + "def456", 3 * kDay, true, false},
      {otherHost + "ghi789", 120, false, false},
      {otherHost + "ghi780", kDay + 60, false, true},
      {otherHost + "ghi781", 3 * kDay, true, false},
      {".tresk-AbC123", kDay + 60, false, true},  // the older, unnamed form
      {".tresk-AbC124", 3600, false, false},
      {".tresk-toolong1", 3 * kDay, false, false},
      {".treskish", 3 * kDay, false, false},
  };
  std::vector<int> held;
  for (const Case& c : cases) {
    dir.Write(c.name, "partial");
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= c.ageSeconds;
    times[1] = times[0];
    // The age is set after the writing, which would make the modification time new again.
    utimes(dir.File(c.name).c_str(), times);
    if (c.locked) {
      // flock belongs to the open file, not to the process, so a lock taken through this
      // descriptor shuts out the replace although both run in one process.
      held.push_back(open(dir.File(c.name).c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
    }
  }
  ReplaceFile(PosixFileSystem(), dir.File("TRESK.SYS"), "OPEN\r\n");
  for (const Case& c : cases) {
    EXPECT_EQ(dir.Exists(c.name), !c.removed) << c.name;
  }
  EXPECT_EQ(dir.Read("TRESK.SYS"), "OPEN\r\n");
  // Closing gives up the locks, so it has to wait until the replace is done and checked.
  for (int fd : held) close(fd);
}

// Every append starts on a line of its own, whatever the file ends with.
TEST(DosFilesTest, AnAppendStartsOnALineOfItsOwn) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "new\r\n"},
      {"old\r\n", "old\r\nnew\r\n"},
      {"old\n", "old\nnew\r\n"},
      {"old", "old\r\nnew\r\n"},
      {"old\r", "old\r\nnew\r\n"},
      {"old\x1a", "old\r\nnew\r\n"},
      {"old\r\n\x1a", "old\r\nnew\r\n"},
      {"\x1a", "new\r\n"},
      {"old\x1amore\r\n", "old\x1amore\r\nnew\r\n"},  // not at the end
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("list", c.before);
    AppendToFile(PosixFileSystem(), dir.File("list"), "new\r\n");
    EXPECT_EQ(dir.Read("list"), c.after) << c.before;
  }
}

// Several errno values can share one number: a refused access and a lock that cannot be had both
// give 70.
TEST(DosErrorTest, ErrnoMapsToTheNearestNumber) {
  EXPECT_EQ(DosErrorNumberFromErrno(ENOENT), 53);
  EXPECT_EQ(DosErrorNumberFromErrno(ENOSPC), 61);
  EXPECT_EQ(DosErrorNumberFromErrno(EACCES), 70);
  EXPECT_EQ(DosErrorNumberFromErrno(ENOTDIR), 76);
  EXPECT_EQ(DosErrorNumberFromErrno(EMFILE), 67);
  EXPECT_EQ(DosErrorNumberFromErrno(EIO), 57);
  EXPECT_EQ(DosErrorNumberFromErrno(ENOLCK), 70);
}

}  // namespace
}  // namespace tresk::testing
