// A caller rents or cracks a box while one file operation fails: the
// first, then the second, and so on until the call goes through untouched.
// After each run the door has exited 0, BOX.DAT holds the change whole or
// not at all, the replaced LASTPLAY.DAT is old or new, the news files hold
// whole entries, and the failure is in door.err. The faults come from the
// file layer in the test's own process; one end-to-end case fails a real
// system call under the built door.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/support/box_fixture.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kMostOperations = 80;

const char kRentKeys[] = "S\rO\rmy item\r1\r2\r3\r4\r\rQ\rQ\r";
const char kCrackKeys[] = "S\rC\r1\r1;2;3;4\r\rQ\rQ\r";
const char kGoodbye[] = ". . . .";

struct Files {
  std::string boxes, lastPlayer, plainNews, ansiNews, log, err;
};

struct CallRun {
  int status = -1;
  bool finished = false;  // the caller got the goodbye
  std::string fault;      // "N operation" when the fault fired
  int unlockedTruncates = 0;
  Files files;
};

// A call typing `keys` on a board with one closed box, Alice's (1234),
// with `faults` set on its file layer.
CallRun CallWith(const char* keys,
                 const std::function<void(FaultFileSystem&)>& faults) {
  TestCall call;
  call.drop.graphics = "NG";
  call.dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
  call.Type(keys);
  faults(call.fake.files);
  CallRun run;
  run.status = call.Run();
  run.finished = call.Sent().find(kGoodbye) != std::string::npos;
  run.fault = call.fake.files.fired();
  run.unlockedTruncates = call.fake.files.unlockedTruncates();
  auto read = [&](const char* name) {
    return call.dir.Exists(name) ? call.dir.Read(name) : std::string();
  };
  run.files = {read("BOX.DAT"),  read("LASTPLAY.DAT"), read("news.txt"),
               read("news.ans"), read("door.log"),     read("door.err")};
  return run;
}

// True when `now` is `entry` repeated (none, one or more whole entries).
bool WholeEntries(const std::string& now, const std::string& entry) {
  if (now.empty()) return true;
  if (entry.empty() || now.size() % entry.size() != 0) return false;
  for (size_t at = 0; at < now.size(); at += entry.size()) {
    if (now.compare(at, entry.size(), entry) != 0) return false;
  }
  return true;
}

TEST(WriteErrorTest, RentAndCrackSurviveAFailureAtEveryFileOperation) {
  const std::string before = ClosedBox("Alice", "1234").ToBytes();
  for (const char* keys : {kRentKeys, kCrackKeys}) {
    const CallRun clean = CallWith(keys, [](FaultFileSystem&) {});
    ASSERT_TRUE(clean.finished) << keys;
    ASSERT_NE(clean.files.boxes, before) << keys;
    ASSERT_EQ(clean.files.err, "") << keys;
    int n = 1;
    for (; n <= kMostOperations; ++n) {
      CallRun run = CallWith(
          keys, [n](FaultFileSystem& files) { files.FailAt(n, ENOSPC); });
      const std::string at =
          std::string(keys) + ": fault at operation " + std::to_string(n) +
          " (" + (run.fault.empty() ? "never fired" : run.fault) + ")";
      ASSERT_EQ(run.status, 0) << at;
      EXPECT_TRUE(run.files.boxes == before ||
                  run.files.boxes == clean.files.boxes)
          << at << ": " << run.files.boxes.size() << " bytes";
      EXPECT_TRUE(run.files.lastPlayer == "Nobody\r\n" ||
                  run.files.lastPlayer == clean.files.lastPlayer)
          << at << ": " << run.files.lastPlayer;
      EXPECT_TRUE(WholeEntries(run.files.plainNews, clean.files.plainNews))
          << at;
      EXPECT_TRUE(WholeEntries(run.files.ansiNews, clean.files.ansiNews)) << at;
      if (run.fault.empty()) {
        EXPECT_TRUE(run.finished) << at;
      }
      if (run.finished) {
        // Past the last operation, or at one whose fault is harmless (the
        // journal's removal once the record is synced): the whole call
        // went through.
        EXPECT_EQ(run.files.boxes, clean.files.boxes) << at;
        EXPECT_EQ(run.files.err, "") << at;
      } else {
        EXPECT_NE(run.files.err.find(" * ERROR 61 "), std::string::npos) << at;
      }
      if (run.fault.empty()) break;
    }
    EXPECT_LE(n, kMostOperations) << keys << ": never ran without a fault";
    EXPECT_GT(n, 10) << keys << ": fewer file operations than it needs";
  }
}

// What a door.log holds when every entry in it is whole: the caller's
// entry block, each line ended.
bool WholeLogEntries(const std::string& log) {
  return log.empty() ||
         (log.starts_with(std::string(75, '-') + "\r\n * John Smith\r\n") &&
          log.ends_with("\r\n") && log.find("\r\n\r\n") == std::string::npos);
}

// A file system without locks, for BOX.DAT alone or for every file: the
// rent fails through the failure exit with the lock's error, BOX.DAT is
// unchanged, nothing is cut without the lock, and door.err and door.log
// are written whole.
TEST(WriteErrorTest, RentWithoutLocksChangesNoBoxAndLogsTheFailure) {
  const std::string before = ClosedBox("Alice", "1234").ToBytes();
  for (const char* file : {"BOX.DAT", ""}) {
    CallRun run = CallWith(kRentKeys, [file](FaultFileSystem& files) {
      files.FailLocks(ENOLCK, file);
    });
    EXPECT_EQ(run.status, 0) << file;
    EXPECT_EQ(run.unlockedTruncates, 0) << file;
    EXPECT_EQ(run.files.boxes, before) << file;
    EXPECT_NE(run.files.err.find(" * ERROR 70 "), std::string::npos)
        << file << ": " << run.files.err;
    EXPECT_TRUE(run.files.err.ends_with("\r\n")) << file;
    EXPECT_TRUE(WholeLogEntries(run.files.log)) << file;
  }
}

// Without any lock, and one file operation failing at a time: nothing is
// cut back (the bytes cut could be another node's entry), BOX.DAT is
// unchanged, and the logs hold whole entries.
TEST(WriteErrorTest, WithoutLocksAFailedWriteIsNeverCutBack) {
  const std::string before = ClosedBox("Alice", "1234").ToBytes();
  int n = 1;
  for (; n <= kMostOperations; ++n) {
    CallRun run = CallWith(kRentKeys, [n](FaultFileSystem& files) {
      files.FailLocks(ENOLCK);
      files.FailAt(n, ENOSPC);
    });
    std::string at = "fault at operation " + std::to_string(n);
    ASSERT_EQ(run.status, 0) << at;
    EXPECT_EQ(run.unlockedTruncates, 0) << at;
    EXPECT_EQ(run.files.boxes, before) << at;
    EXPECT_TRUE(WholeLogEntries(run.files.log)) << at;
    if (run.fault.empty()) break;
  }
  EXPECT_LE(n, kMostOperations);
}

#ifdef TRESK_FAULT_INJECTION_PATH
constexpr const char* kFaultLibrary = TRESK_FAULT_INJECTION_PATH;
#else
constexpr const char* kFaultLibrary = "";  // sanitized builds go without
#endif

bool Exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The built door, on a real file system whose flock fails with ENOLCK on
// BOX.DAT: the system's own error reaches door.err as 70, and the file is
// untouched. This is the one proof that the POSIX file layer maps a real
// fault; the other faults are injected in the test's process above.
TEST(WriteErrorTest, BuiltDoorReportsAFailedSystemLock) {
  if (*kFaultLibrary == '\0') GTEST_SKIP() << "no fault injection library";
  const std::string before = ClosedBox("Alice", "1234").ToBytes();
  TestCall call;
  call.drop.graphics = "NG";
  call.dir.Write("BOX.DAT", before);
  call.WriteBoard();
  Pty line;
  Process door({TRESK40_PATH}, call.dir.path(),
               {{"TRESK_COM1", line.path()},
                {"TRESK_CONSOLE", "none"},
                {"LD_PRELOAD", kFaultLibrary},
                {"TRESK_FLOCK_ERRNO", "37"},
                {"TRESK_FLOCK_FILE", "BOX.DAT"}});
  const char* answers[] = {"S\r", "O\r", "my item\r", "1\r",
                           "2\r", "3\r", "4\r"};
  const char* prompts[] = {"Your Whim ?", "Your Whim ?", "5----------]",
                           "(1)...: ",    "(2)...: ",    "(3)...: ",
                           "(4)...: "};
  size_t from = 0;
  for (int i = 0; i < 7 && !Exited(door.pid()); ++i) {
    size_t at = std::string::npos;
    for (int waited = 0; waited < 5000 && !Exited(door.pid()); waited += 20) {
      at = line.all().find(prompts[i], from);
      if (at != std::string::npos) break;
      line.ReadUntil(prompts[i], 20);
    }
    if (at == std::string::npos) break;
    from = at + 1;
    line.Write(answers[i]);
  }
  EXPECT_EQ(door.Wait(10000), 0);
  EXPECT_EQ(call.dir.Read("BOX.DAT"), before);
  EXPECT_NE(call.dir.Read("door.err").find(" * ERROR 70 "), std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
