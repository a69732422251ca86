// Nodes killed at random moments while they rent and crack boxes: after
// every kill every box whose rent had returned is there, no record is half
// old, half new, and the next rent leaves whole records only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/box_file.h"
#include "formats/text.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kKills = 1000;
constexpr int kLongestLifeMicroseconds = 1500;
constexpr size_t kRecord = BoxRecord::kSize;
constexpr size_t kPage = 4096;

struct Rented {
  long number;
  std::string owner;
};

// Rents a box and cracks the one it rented before, over and over until it
// is killed, so that every step writes a record. After each rent returns,
// the box's number and owner go to `report` in one small write, before
// anything else happens.
[[noreturn]] void RentAndCrackUntilKilled(const std::string& path, int report,
                                          int life) {
  BoxFile file(PosixFileSystem(), path);
  const std::string cracker = "K" + std::to_string(life);
  for (long k = 0, previous = 0;; ++k) {
    std::string owner = "L" + std::to_string(life) + "-" + std::to_string(k);
    long n = file.AppendBox(RentedBox(owner, "Town", "Gold", "1234"));
    std::string line = std::to_string(n) + " " + owner + "\n";
    if (write(report, line.data(), line.size()) < 0) _exit(1);
    if (previous > 0) {
      file.CrackBox(previous, [&](const BoxRecord& box) {
        return CrackedBox(box, cracker, "Town");
      });
    }
    previous = n;
  }
}

// Reads from `fd` into `text` until a whole line has come, or to the end
// of the pipe when `toEnd`.
void ReadReports(int fd, bool toEnd, std::string& text) {
  char buffer[4096];
  while (toEnd || text.find('\n') == std::string::npos) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::vector<Rented> ParseReports(const std::string& text) {
  std::vector<Rented> rented;
  std::istringstream lines(text);
  Rented r;
  while (lines >> r.number >> r.owner) rented.push_back(r);
  return rented;
}

// What is wrong with the record, or "" when it is whole.
std::string RecordFault(const BoxRecord& box) {
  if (box.opened != 'N' && box.opened != 'Y') return "opened byte";
  bool digits = box.combination.find_first_not_of("0123456789") ==
                std::string::npos;
  if (!digits && box.combination != "----") return "combination";
  // A crack changes the owner and the flag in one record write.
  bool crackedOwner = box.owner.find(" Cracked ") != std::string::npos;
  if (crackedOwner != box.IsOpened()) return "owner and flag disagree";
  return "";
}

bool HoldsRent(const BoxRecord& box, const std::string& owner) {
  std::string now = Trim(box.owner);
  return now == owner || (now.starts_with("K") &&
                          now.ends_with(" Cracked " + owner + " SD Box!"));
}

bool StraddlesTwoPages(long n) {
  size_t begin = static_cast<size_t>(n - 1) * kRecord;
  return begin / kPage != (begin + kRecord - 1) / kPage;
}

// Everything wrong with the boxes as a kill left them, one fault a line:
// in boxes `first` and on, and in the boxes of `rents` (all at `first` or
// later). Bytes past the last whole record are no fault: the kernel writes
// a record that straddles two pages page by page and stops between them
// for a kill, and the box file ignores an incomplete last record until the
// next rent overwrites it.
std::string Faults(const BoxFile& file, long first,
                   const std::vector<Rented>& rents) {
  std::vector<BoxRecord> boxes;
  file.ForEachBox(first, [&](long, const BoxRecord& box) {
    boxes.push_back(box);
    return true;
  });
  std::ostringstream faults;
  for (size_t i = 0; i < boxes.size(); ++i) {
    long n = first + static_cast<long>(i);
    std::string fault = RecordFault(boxes[i]);
    if (fault.empty()) continue;
    faults << "box " << n << ": " << fault
           << (StraddlesTwoPages(n) ? " (it straddles two pages)" : "") << "\n";
  }
  for (const Rented& r : rents) {
    size_t i = static_cast<size_t>(r.number - first);
    if (i >= boxes.size()) {
      faults << "box " << r.number << " of " << r.owner << " is gone\n";
    } else if (!HoldsRent(boxes[i], r.owner)) {
      faults << "box " << r.number << " no longer holds " << r.owner << "\n";
    }
  }
  return faults.str();
}

TEST(KillTest, KilledNodesLeaveOnlyWholeRecordsAndEveryFinishedRent) {
  TempDir dir;
  const std::string path = dir.File("BOX.DAT");
  const BoxFile file(PosixFileSystem(), path);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> life(0, kLongestLifeMicroseconds);
  std::vector<Rented> finished;
  long whole = 0;  // whole records after the last kill
  for (int turn = 0; turn < kKills; ++turn) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    pid_t node = fork();
    ASSERT_GE(node, 0);
    if (node == 0) {
      close(pipeEnds[0]);
      try {
        RentAndCrackUntilKilled(path, pipeEnds[1], turn);
      } catch (...) {
      }
      _exit(2);
    }
    close(pipeEnds[1]);
    // The first rent is waited for, so that every kill meets a working
    // node, however slowly it started.
    std::string reports;
    ReadReports(pipeEnds[0], false, reports);
    usleep(static_cast<useconds_t>(life(random)));
    kill(node, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(node, &status, 0), node);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the node ended by itself in turn " << turn;
    ReadReports(pipeEnds[0], true, reports);
    close(pipeEnds[0]);
    std::vector<Rented> rented = ParseReports(reports);
    ASSERT_FALSE(rented.empty());
    // Written over whatever the last kill left after the whole records.
    ASSERT_EQ(rented.front().number, whole + 1) << "in turn " << turn;
    // The node wrote only from its first box on: earlier ones were checked
    // after their own turn.
    std::string faults = Faults(file, rented.front().number, rented);
    ASSERT_EQ(faults, "") << "after kill " << turn;
    finished.insert(finished.end(), rented.begin(), rented.end());
    whole = file.boxCount();
  }
  EXPECT_EQ(Faults(file, 1, finished), "");
  // One more rent leaves nothing of a torn last record.
  file.AppendBox(RentedBox("Last", "Town", "Gold", "1234"));
  EXPECT_EQ(dir.Read("BOX.DAT").size(), (whole + 1) * kRecord);
}

}  // namespace
}  // namespace tresk::testing
