// A caller rents a box in the built door while one file operation fails:
// the first, then the second, and so on until the rent goes through
// untouched. After each run the door has exited 0, BOX.DAT holds the new
// box whole or not at all, the replaced LASTPLAY.DAT is old or new, and the
// failure is in door.err.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "formats/text.h"
#include "tests/support/box_fixture.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

#ifdef TRESK_FAULT_INJECTION_PATH
constexpr const char* kFaultLibrary = TRESK_FAULT_INJECTION_PATH;
#else
constexpr const char* kFaultLibrary = "";  // sanitized builds go without
#endif

constexpr int kMostOperations = 60;
constexpr int kPatience = 10000;  // per run, in milliseconds

// The caller's side of a rent, prompt by prompt, from the main menu back
// out of the game; the last prompt is the goodbye.
struct Step {
  const char* prompt;
  const char* answer;
};
constexpr Step kRent[] = {
    {"Your Whim ?", "S\r"},        {"Your Whim ?", "O\r"},
    {"5----------]", "my item\r"}, {"(1)...: ", "1\r"},
    {"(2)...: ", "2\r"},           {"(3)...: ", "3\r"},
    {"(4)...: ", "4\r"},           {"to continue...", "\r"},
    {"Your Whim ?", "Q\r"},        {"Your Whim ?", "Q\r"},
    {". . . .", ""},
};

bool Exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Reads the line until `needle` has come after `from` (then moves `from`
// past it), the door has exited or `patience` (milliseconds) is used up.
bool Await(Pty& line, pid_t door, const std::string& needle, size_t& from,
           int& patience) {
  constexpr int kSlice = 20;
  for (;;) {
    size_t at = line.all().find(needle, from);
    if (at != std::string::npos) {
      from = at + needle.size();
      return true;
    }
    if (patience <= 0) return false;
    if (Exited(door)) {
      line.Drain(kSlice);  // what it sent last
      patience = 0;
      continue;
    }
    line.ReadUntil(needle, kSlice);
    patience -= kSlice;
  }
}

struct DoorRun {
  int status = -1;        // the door's exit status
  bool finished = false;  // the caller got the goodbye
  std::string fault;      // "N operation" when the fault fired
};

DoorRun RentWithFaultAt(const TempDir& board, const TempDir& scratch, int n,
                        std::map<std::string, std::string> env = {}) {
  const std::string mark = scratch.File("fault" + std::to_string(n));
  Pty line;
  env.insert({{"TRESK_COM1", line.path()},
              {"TRESK_CONSOLE", "none"},
              {"LD_PRELOAD", kFaultLibrary},
              {"TRESK_FAIL_AT", std::to_string(n)},
              {"TRESK_FAIL_MARK", mark}});
  Process door({TRESK40_PATH}, board.path(), env);
  DoorRun run;
  size_t from = 0;
  int patience = kPatience;
  for (const Step& step : kRent) {
    if (!Await(line, door.pid(), step.prompt, from, patience)) break;
    if (*step.answer == '\0') {
      run.finished = true;
    } else {
      line.Write(step.answer);
    }
  }
  run.status = door.Wait(kPatience);
  run.fault = scratch.Read("fault" + std::to_string(n));
  if (!run.fault.empty()) run.fault.pop_back();  // the line end
  return run;
}

std::string RentedRecord() {
  return FitText("John Smith", 60) + FitText("Springfield, IL", 50) +
         FitText("my item", 60) + "1234N";
}

TEST(WriteErrorTest, RentSurvivesAFailureAtEveryFileOperation) {
  if (*kFaultLibrary == '\0') GTEST_SKIP() << "no fault injection library";
  const std::string before = ClosedBox("Alice", "1111").ToBytes();
  TempDir scratch;
  int n = 1;
  for (; n <= kMostOperations; ++n) {
    TestCall call;
    call.drop.graphics = "NG";
    call.dir.Write("BOX.DAT", before);
    call.WriteBoard();
    DoorRun run = RentWithFaultAt(call.dir, scratch, n);
    std::string at = "fault at operation " + std::to_string(n) + " (" +
                     (run.fault.empty() ? "never fired" : run.fault) +
                     ")";
    ASSERT_EQ(run.status, 0) << at;
    std::string boxes = call.dir.Read("BOX.DAT");
    EXPECT_TRUE(boxes == before || boxes == before + RentedRecord())
        << at << ": " << boxes.size() << " bytes";
    std::string lastPlayer = call.dir.Read("LASTPLAY.DAT");
    EXPECT_TRUE(lastPlayer == "Nobody\r\n" || lastPlayer == "John Smith\r\n")
        << at << ": " << lastPlayer;
    if (run.fault.empty()) {
      // Past the last operation: the whole call went through.
      EXPECT_TRUE(run.finished);
      EXPECT_EQ(boxes, before + RentedRecord());
      EXPECT_EQ(call.dir.Read("door.err"), "");
      break;
    }
    EXPECT_FALSE(run.finished) << at;
    EXPECT_NE(call.dir.Read("door.err").find(" * ERROR 61 "),
              std::string::npos)
        << at;
  }
  EXPECT_LE(n, kMostOperations) << "the rent never ran without a fault";
  EXPECT_GT(n, 10) << "fewer file operations than a rent needs";
}

constexpr const char* kNoLocks = "37";  // ENOLCK

// What a door.log holds when every entry in it is whole: the caller's
// entry block, each line ended.
bool WholeLogEntries(const std::string& log) {
  return log.empty() ||
         (log.starts_with(std::string(75, '-') + "\r\n * John Smith\r\n") &&
          log.ends_with("\r\n") && log.find("\r\n\r\n") == std::string::npos);
}

// A file system without locks, for BOX.DAT alone or for every file: the
// rent fails through the failure exit with the lock's error, BOX.DAT is
// unchanged, and door.err and door.log are written whole.
TEST(WriteErrorTest, RentWithoutLocksChangesNoBoxAndLogsTheFailure) {
  if (*kFaultLibrary == '\0') GTEST_SKIP() << "no fault injection library";
  const std::string before = ClosedBox("Alice", "1111").ToBytes();
  TempDir scratch;
  for (const char* file : {"BOX.DAT", ""}) {
    TestCall call;
    call.drop.graphics = "NG";
    call.dir.Write("BOX.DAT", before);
    call.WriteBoard();
    DoorRun run = RentWithFaultAt(
        call.dir, scratch, 0,
        {{"TRESK_FLOCK_ERRNO", kNoLocks}, {"TRESK_FLOCK_FILE", file}});
    EXPECT_EQ(run.status, 0) << file;
    EXPECT_EQ(run.fault, "") << file;  // no file was cut unlocked
    EXPECT_EQ(call.dir.Read("BOX.DAT"), before) << file;
    std::string err = call.dir.Read("door.err");
    EXPECT_NE(err.find(" * ERROR 70 "), std::string::npos)
        << file << ": " << err;
    EXPECT_TRUE(err.ends_with("\r\n")) << file;
    EXPECT_TRUE(WholeLogEntries(call.dir.Read("door.log"))) << file;
  }
}

// Without any lock, and one file operation failing at a time: nothing is
// cut back (the bytes cut could be another node's entry), BOX.DAT is
// unchanged, and the logs hold whole entries.
TEST(WriteErrorTest, WithoutLocksAFailedWriteIsNeverCutBack) {
  if (*kFaultLibrary == '\0') GTEST_SKIP() << "no fault injection library";
  const std::string before = ClosedBox("Alice", "1111").ToBytes();
  TempDir scratch;
  int n = 1;
  for (; n <= kMostOperations; ++n) {
    TestCall call;
    call.drop.graphics = "NG";
    call.dir.Write("BOX.DAT", before);
    call.WriteBoard();
    DoorRun run = RentWithFaultAt(call.dir, scratch, n,
                                  {{"TRESK_FLOCK_ERRNO", kNoLocks}});
    std::string at = "fault at operation " + std::to_string(n);
    ASSERT_EQ(run.status, 0) << at;
    EXPECT_EQ(run.fault.find("unlocked ftruncate"), std::string::npos)
        << at << ": " << run.fault;
    EXPECT_EQ(call.dir.Read("BOX.DAT"), before) << at;
    EXPECT_TRUE(WholeLogEntries(call.dir.Read("door.log"))) << at;
    if (run.fault.empty()) break;
  }
  EXPECT_LE(n, kMostOperations);
}

}  // namespace
}  // namespace tresk::testing
