#ifndef TRESK_BENCH_BENCH_SUPPORT_H_
#define TRESK_BENCH_BENCH_SUPPORT_H_

// What the benchmarks share: a monotonic clock, pseudo-terminals read with
// poll and a deadline, and node directories made from the sample board.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tresk::bench {

inline double Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Reads `fd` until `needle` arrives; false after `seconds` or at the end of
// the input. The time the first byte arrived goes to `firstByte` when
// given.
inline bool Await(int fd, const std::string& needle, double seconds,
                  double* firstByte = nullptr) {
  std::string got;
  double end = Now() + seconds;
  while (got.find(needle) == std::string::npos) {
    int left = static_cast<int>((end - Now()) * 1000);
    if (left <= 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[8192];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (firstByte && got.empty()) *firstByte = Now();
    got.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Reads until nothing has come for `quietMilliseconds`.
inline void Drain(int fd, int quietMilliseconds) {
  char buffer[8192];
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, quietMilliseconds) > 0 &&
         read(fd, buffer, sizeof buffer) > 0) {
  }
}

// A pseudo-terminal of `rows` by `columns`: the master is the far end the
// bench reads and types at, `path` the device a program opens.
struct Pty {
  int master = -1;
  std::string path;
  explicit Pty(int rows = 25, int columns = 80) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master, TIOCSWINSZ, &size);
  }
  ~Pty() { close(master); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool Await(const std::string& needle, double seconds) {
    return bench::Await(master, needle, seconds);
  }
  void Drain(int quietMilliseconds = 20) {
    bench::Drain(master, quietMilliseconds);
  }
};

// Makes `dir` a node: a copy of the sample board under `source` with a
// DOOR.SYS for COM1 at 19200 bps, 60 minutes left.
inline std::string MakeNode(const std::string& source, const std::string& dir) {
  std::filesystem::copy(source + "/sample/board", dir,
                        std::filesystem::copy_options::recursive);
  std::ofstream drop(dir + "/DOOR.SYS", std::ios::binary);
  for (int line = 1; line <= 52; ++line) {
    drop << (line == 1    ? "COM1:"
             : line == 2  ? "19200"
             : line == 10 ? "Bench Caller"
             : line == 19 ? "60"
             : line == 20 ? "GR"
                          : "x")
         << "\r\n";
  }
  return dir;
}

}  // namespace tresk::bench

#endif  // TRESK_BENCH_BENCH_SUPPORT_H_
