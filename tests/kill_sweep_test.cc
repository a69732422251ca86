// A node of a board whose nodes link one BOX.DAT (and the game's other
// shared files) is killed at each file operation of a rent, a crack and a
// delete in turn; then another node rents, and the killed node rents
// again. Every acknowledged record is there, no journal is replayed over
// a newer record, and no temporary file outlives the next write.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/box_file.h"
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

constexpr int kMostOperations = 80;
constexpr int kPatience = 10000;  // milliseconds
const char* const kShared[] = {"BOX.DAT", "TRESK.SYS", "LASTPLAY.DAT"};

// Two node directories whose shared files link those of `shared/`.
struct LinkedBoard {
  TempDir root;
  TestCall node1, node2;

  LinkedBoard() {
    root.Write("shared/BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
    root.Write("shared/TRESK.SYS", "CLOSED\r\n");
    root.Write("shared/LASTPLAY.DAT", "Nobody\r\n");
    for (TestCall* node : {&node1, &node2}) {
      node->drop.graphics = "NG";
      for (const char* name : kShared) {
        std::filesystem::create_symlink(root.File("shared/") + name,
                                        node->dir.File(name));
      }
      node->WriteBoard();
    }
  }

  // Every temporary file or journal left in the three directories.
  std::string Leftovers() const {
    std::string found;
    for (const std::string& dir :
         {root.File("shared"), node1.dir.path(), node2.dir.path()}) {
      for (auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".tresk") || name.ends_with(".jnl")) {
          found += entry.path().string() + " ";
        }
      }
    }
    return found;
  }
};

struct NodeRun {
  int status = -1;
  std::string fault;  // "N operation" when the kill came
  std::string sent;   // what the caller received
};

std::map<std::string, std::string> FaultEnv(const std::string& mark, int n) {
  return {{"LD_PRELOAD", kFaultLibrary},
          {"TRESK_FAIL_AT", std::to_string(n)},
          {"TRESK_FAIL_SIGNAL", "9"},
          {"TRESK_FAIL_MARK", mark}};
}

std::string ReadMark(const std::string& mark) {
  std::string fault;
  if (FILE* f = fopen(mark.c_str(), "r")) {
    char text[128];
    if (fgets(text, sizeof text, f)) fault = text;
    fclose(f);
  }
  if (!fault.empty()) fault.pop_back();
  return fault;
}

// The caller's side of a call, prompt by prompt; the last prompt is the
// goodbye.
struct Step {
  const char* prompt;
  const char* answer;
};
const std::vector<Step> kRent = {
    {"Your Whim ?", "S\r"},        {"Your Whim ?", "O\r"},
    {"5----------]", "my item\r"}, {"(1)...: ", "1\r"},
    {"(2)...: ", "2\r"},           {"(3)...: ", "3\r"},
    {"(4)...: ", "4\r"},           {"to continue...", "\r"},
    {"Your Whim ?", "Q\r"},        {"Your Whim ?", "Q\r"},
    {". . . .", ""},
};
const std::vector<Step> kCrack = {
    {"Your Whim ?", "S\r"},   {"Your Whim ?", "C\r"},
    {"[Enter=Abort]: ", "1\r"}, {"[1]...: ", "1\r"},  {"[2]...: ", "2\r"},
    {"[3]...: ", "3\r"},       {"[4]...: ", "4\r"},  {"to continue...", "\r"},
    {"Your Whim ?", "Q\r"},   {"Your Whim ?", "Q\r"}, {". . . .", ""},
};

bool Exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Reads the line until `needle` has come after `from` (then moves `from`
// past it) or the door has exited.
bool Await(Pty& line, pid_t door, const std::string& needle, size_t& from) {
  for (int waited = 0; waited < kPatience; waited += 20) {
    size_t at = line.all().find(needle, from);
    if (at != std::string::npos) {
      from = at + needle.size();
      return true;
    }
    if (Exited(door)) {
      line.Drain(20);
      return line.all().find(needle, from) != std::string::npos;
    }
    line.ReadUntil(needle, 20);
  }
  return false;
}

// The door on `node`, the caller answering each prompt in turn.
NodeRun DoorKilledAt(const TestCall& node, const std::vector<Step>& steps,
                     int n, const std::string& mark) {
  std::filesystem::remove(mark);
  Pty line;
  std::map<std::string, std::string> env = FaultEnv(mark, n);
  env["TRESK_COM1"] = line.path();
  env["TRESK_CONSOLE"] = "none";
  Process door({TRESK40_PATH}, node.dir.path(), env);
  size_t from = 0;
  for (const Step& step : steps) {
    if (!Await(line, door.pid(), step.prompt, from)) break;
    if (*step.answer != '\0') line.Write(step.answer);
  }
  NodeRun run;
  run.status = door.Wait(kPatience);
  line.Drain(20);
  run.sent = line.all();
  run.fault = ReadMark(mark);
  return run;
}

// The utility on `node` with `answers` on its standard input.
NodeRun UtilityKilledAt(const TestCall& node, const std::string& answers, int n,
                    const std::string& mark, const TempDir& scratch) {
  std::filesystem::remove(mark);
  scratch.Write("answers", answers);
  int in = open(scratch.File("answers").c_str(), O_RDONLY | O_CLOEXEC);
  NodeRun run;
  {
    Process utility({TRESKED_PATH}, node.dir.path(), FaultEnv(mark, n), in);
    run.status = utility.Wait(kPatience);
  }
  close(in);
  run.fault = ReadMark(mark);
  return run;
}

enum class Action { kRent, kCrack, kDelete };

TEST(KillSweepTest, NodesKilledAtEachFileOperationLoseNoAcknowledgedRecord) {
  if (*kFaultLibrary == '\0') GTEST_SKIP() << "no fault injection library";
  struct Case {
    const char* what;
    Action action;
  } cases[] = {{"rent", Action::kRent},
               {"crack", Action::kCrack},
               {"delete", Action::kDelete}};
  TempDir scratch;
  const std::string mark = scratch.File("mark");
  for (const Case& c : cases) {
    int n = 1;
    for (; n <= kMostOperations; ++n) {
      LinkedBoard board;
      const BoxFile shared(PosixFileSystem(), board.root.File("shared/BOX.DAT"));
      NodeRun run;
      bool acknowledged = false;
      switch (c.action) {
        case Action::kRent:
          run = DoorKilledAt(board.node1, kRent, n, mark);
          acknowledged =
              run.sent.find("Your combination number is") != std::string::npos;
          break;
        case Action::kCrack:
          run = DoorKilledAt(board.node1, kCrack, n, mark);
          acknowledged = run.sent.find(">> BOX HAS BEEN OPENED ! <<",
                                       run.sent.find("[4]...: ")) !=
                         std::string::npos;
          break;
        case Action::kDelete:
          run = UtilityKilledAt(board.node1, "2\n1\nq\n", n, mark, scratch);
          acknowledged = run.fault.empty();
          break;
      }
      const std::string at =
          std::string(c.what) + " killed at operation " + std::to_string(n) +
          " (" + (run.fault.empty() ? "never" : run.fault) + ")";
      if (run.fault.empty()) {
        ASSERT_EQ(run.status, 0) << at;
        ASSERT_TRUE(acknowledged) << at << ": " << run.sent;
      } else {
        ASSERT_EQ(run.status, 128 + 9) << at;
      }
      // The next use is on the other node, then the killed node again.
      long other = BoxFile(PosixFileSystem(), board.node2.dir.File("BOX.DAT"))
                       .AppendBox(RentedBox("Other", "Town", "Silver", "5555"));
      long again = BoxFile(PosixFileSystem(), board.node1.dir.File("BOX.DAT"))
                       .AppendBox(RentedBox("Again", "Town", "Tin", "6666"));
      EXPECT_EQ(again, other + 1) << at;
      EXPECT_EQ(Trim(shared.readBox(other).owner), "Other") << at;
      EXPECT_EQ(Trim(shared.readBox(again).owner), "Again") << at;
      EXPECT_EQ(board.root.Read("shared/BOX.DAT").size() % 175, 0u) << at;
      BoxRecord first = shared.readBox(1);
      std::string owner = Trim(first.owner);
      bool whole = (owner == "Alice" && !first.IsOpened()) ||
                   (owner == "John Smith Cracked Alice SD Box!" &&
                    first.IsOpened()) ||
                   (owner == "Deleted" && first.IsOpened());
      EXPECT_TRUE(whole) << at << ": box 1 is " << first.ToBytes();
      if (acknowledged) {
        switch (c.action) {
          case Action::kRent:
            EXPECT_EQ(shared.FindOwnedBox("John Smith"), 2) << at;
            break;
          case Action::kCrack:
            EXPECT_TRUE(first.IsOpened() && owner != "Deleted") << at;
            break;
          case Action::kDelete:
            EXPECT_EQ(owner, "Deleted") << at;
            break;
        }
      }
      EXPECT_EQ(board.Leftovers(), "") << at;
      if (run.fault.empty()) break;
    }
    EXPECT_LE(n, kMostOperations) << c.what << " never ran to its end";
    EXPECT_GT(n, 3) << c.what << ": fewer file operations than it needs";
  }
}

}  // namespace
}  // namespace tresk::testing
