// Several processes renting and cracking boxes in one BOX.DAT at once, as
// the nodes of one board do.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/box_file.h"
#include "formats/text.h"
#include "gtest/gtest.h"
#include "tests/support/test_board.h"

namespace tresk {
namespace {

constexpr int kProcesses = 8;
constexpr int kAppendsEach = 25;
constexpr int kFirstBoxes = 20;

std::string Renter(int process, int k) {
  return "P" + std::to_string(process) + "-" + std::to_string(k);
}

// One node: rents its boxes, trying to crack one of the first boxes after
// each, and writes what it got ("A number renter", "C number") to `report`.
void Node(const std::string& path, int process, const std::string& report) {
  BoxFile file(PosixFileSystem(), path);
  std::ostringstream out;
  for (int k = 0; k < kAppendsEach; ++k) {
    long n = file.AppendBox(RentedBox(Renter(process, k), "Node", "Gold",
                                      "1234"));
    out << "A " << n << " " << Renter(process, k) << "\n";
    long target = (process + k) % kFirstBoxes + 1;
    bool cracked = file.CrackBox(target, [&](const BoxRecord& box) {
      return CrackedBox(box, "C" + std::to_string(process), "Node");
    });
    if (cracked) out << "C " << target << "\n";
  }
  std::ofstream(report) << out.str();
}

TEST(BoxFileConcurrencyTest, NodesRentDistinctBoxesAndCrackEachBoxOnce) {
  testing::TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  for (int i = 1; i <= kFirstBoxes; ++i) {
    file.AppendBox(RentedBox("First" + std::to_string(i), "Town", "Gem", "0000"));
  }

  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        Node(file.path(), p, dir.File("report" + std::to_string(p)));
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string bytes = dir.Read("BOX.DAT");
  ASSERT_EQ(bytes.size() % 175, 0u);
  long count = static_cast<long>(bytes.size() / 175);
  ASSERT_EQ(count, kFirstBoxes + kProcesses * kAppendsEach);

  std::map<long, std::string> rentedAt;   // box number -> renter
  std::map<long, int> crackedBy;          // box number -> cracking node
  for (int p = 0; p < kProcesses; ++p) {
    std::istringstream report(dir.Read("report" + std::to_string(p)));
    std::string kind, name;
    long n;
    while (report >> kind >> n) {
      if (kind == "A") {
        report >> name;
        EXPECT_TRUE(rentedAt.emplace(n, name).second) << "box " << n << " twice";
      } else {
        EXPECT_TRUE(crackedBy.emplace(n, p).second) << "box " << n << " cracked twice";
      }
    }
  }
  EXPECT_EQ(rentedAt.size(), static_cast<size_t>(kProcesses * kAppendsEach));
  for (auto& [n, renter] : rentedAt) {
    ASSERT_GT(n, kFirstBoxes);
    ASSERT_LE(n, count);
    EXPECT_EQ(Trim(file.readBox(n).owner), renter) << "box " << n;
  }
  // Every first box was tried by several nodes; the one that got it owns
  // the record, and nobody overwrote it afterwards.
  EXPECT_EQ(crackedBy.size(), static_cast<size_t>(kFirstBoxes));
  for (auto& [n, p] : crackedBy) {
    BoxRecord box = file.readBox(n);
    EXPECT_TRUE(box.IsOpened());
    EXPECT_EQ(Trim(box.owner), "C" + std::to_string(p) + " Cracked First" +
                                   std::to_string(n) + " SD Box!");
  }
}

}  // namespace
}  // namespace tresk
