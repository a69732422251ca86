// A node of a board whose nodes link one BOX.DAT (and the game's other
// shared files) is killed at each file operation of a rent, a crack and a
// delete in turn, before the operation or after the first bytes of a
// write (a torn write); then another node rents, and the killed node rents
// again. Every acknowledged record is there, no journal is replayed over
// a newer record, and no temporary file outlives the next write that
// comes over a minute later.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "door/startup.h"
#include "formats/box_file.h"
#include "formats/text.h"
#include "game/game_start.h"
#include "tests/support/box_fixture.h"
#include "tests/support/forked_call.h"
#include "tests/support/test_board.h"
#include "utility/utility.h"

namespace tresk::testing {
namespace {

constexpr int kMostOperations = 80;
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

  // Makes every temporary file in the three directories two minutes old:
  // a sweeper spares a younger one, whose writer may not have locked it
  // yet, so the next use comes that much later.
  void AgeTemporaries() const {
    for (const std::string& dir :
         {root.File("shared"), node1.dir.path(), node2.dir.path()}) {
      for (auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".tresk")) {
          std::filesystem::last_write_time(
              entry.path(), std::filesystem::last_write_time(entry.path()) -
                                std::chrono::minutes(2));
        }
      }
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
  bool killed = false;  // the kill came before the run's end
  bool ended = false;   // the run returned 0
  std::string sent;     // what the caller received
};

// A kill at operation `n`: before it, or, with `torn`, after the first
// bytes of a write.
void KillAt(FaultFileSystem& files, int n, bool torn) {
  files.FailAt(n, EIO, torn ? 100 : 0, /*stop=*/true);
}

// Runs `body` in a child whose file operation `n` kills it; what the
// caller had received by then comes back through `report`.
NodeRun RunKilledAt(FaultFileSystem& files, int n, bool torn,
                    const std::string& report, const std::string* sent,
                    const std::function<int()>& body) {
  std::filesystem::remove(report);
  auto save = [&] {
    if (sent == nullptr) return;
    std::string bytes = *sent;
    FILE* f = fopen(report.c_str(), "wb");
    if (f == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  int status = RunInChild([&] {
    KillAt(files, n, torn);
    files.beforeStop = save;
    int code = body();
    save();
    return code;
  });
  NodeRun run;
  run.killed = ExitedWith(status, FaultFileSystem::kStoppedStatus);
  run.ended = ExitedWith(status, 0);
  if (FILE* f = fopen(report.c_str(), "rb")) {
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, f)) > 0;) {
      run.sent.append(chunk, got);
    }
    fclose(f);
  }
  return run;
}

const char kRent[] = "S\rO\rmy item\r1\r2\r3\r4\r\rQ\rQ\r";
const char kCrack[] = "S\rC\r1\r1;2;3;4\r\rQ\rQ\r";

// The door on `node`, the caller typing `keys`.
NodeRun DoorKilledAt(TestCall& node, const char* keys, int n, bool torn,
                     const std::string& report) {
  node.Type(keys);
  return RunKilledAt(node.fake.files, n, torn, report, &node.Sent(), [&] {
    return RunDoor(node.fake.platform, {}, tresk::GameStart);
  });
}

// The utility on `node` with `answers` on its standard input.
NodeRun UtilityKilledAt(TestCall& node, const std::string& answers, int n,
                        bool torn, const std::string& report) {
  return RunKilledAt(node.fake.files, n, torn, report, nullptr, [&] {
    std::istringstream in(answers);
    std::ostringstream out, err;
    UtilityIo io{in, out, err, false, false, node.fake.shell};
    return RunUtility(io, node.fake.files, node.dir.path(), {});
  });
}

enum class Action { kRent, kCrack, kDelete };

TEST(KillSweepTest, NodesKilledAtEachFileOperationLoseNoAcknowledgedRecord) {
  struct Case {
    const char* what;
    Action action;
  } cases[] = {{"rent", Action::kRent},
               {"crack", Action::kCrack},
               {"delete", Action::kDelete}};
  TempDir scratch;
  const std::string report = scratch.File("sent");
  for (const Case& c : cases) {
    for (bool torn : {false, true}) {
      int n = 1;
      for (; n <= kMostOperations; ++n) {
        LinkedBoard board;
        const BoxFile shared(PosixFileSystem(),
                             board.root.File("shared/BOX.DAT"));
        NodeRun run;
        bool acknowledged = false;
        switch (c.action) {
          case Action::kRent:
            run = DoorKilledAt(board.node1, kRent, n, torn, report);
            acknowledged = run.sent.find("Your combination number is") !=
                           std::string::npos;
            break;
          case Action::kCrack:
            run = DoorKilledAt(board.node1, kCrack, n, torn, report);
            acknowledged =
                run.sent.find(">> BOX HAS BEEN OPENED ! <<",
                              run.sent.find("[4]...: ")) != std::string::npos;
            break;
          case Action::kDelete:
            run = UtilityKilledAt(board.node1, "2\n1\nq\n", n, torn, report);
            acknowledged = !run.killed;
            break;
        }
        const std::string at = std::string(c.what) +
                               (torn ? " torn" : " killed") + " at operation " +
                               std::to_string(n) +
                               (run.killed ? "" : " (never)");
        if (!run.killed) {
          ASSERT_TRUE(run.ended) << at;
          ASSERT_TRUE(acknowledged) << at << ": " << run.sent;
        }
        // The next use is on the other node, then the killed node again.
        board.AgeTemporaries();
        long other =
            BoxFile(PosixFileSystem(), board.node2.dir.File("BOX.DAT"))
                .AppendBox(RentedBox("Other", "Town", "Silver", "5555"));
        long again = BoxFile(PosixFileSystem(), board.node1.dir.File("BOX.DAT"))
                         .AppendBox(RentedBox("Again", "Town", "Tin", "6666"));
        EXPECT_EQ(again, other + 1) << at;
        EXPECT_EQ(Trim(shared.readBox(other).owner), "Other") << at;
        EXPECT_EQ(Trim(shared.readBox(again).owner), "Again") << at;
        EXPECT_EQ(board.root.Read("shared/BOX.DAT").size() % 175, 0u) << at;
        BoxRecord first = shared.readBox(1);
        std::string owner = Trim(first.owner);
        bool whole =
            (owner == "Alice" && !first.IsOpened()) ||
            (owner == "John Smith Cracked Alice SD Box!" && first.IsOpened()) ||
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
        if (!run.killed) break;
      }
      EXPECT_LE(n, kMostOperations) << c.what << " never ran to its end";
      EXPECT_GT(n, 3) << c.what << ": fewer file operations than it needs";
    }
  }
}

}  // namespace
}  // namespace tresk::testing
