// Measures the built door as a BBS runs it, and prints each figure beside
// its target: the processor used while waiting at a prompt and during the
// missing-drop-file delay, the time from start to the first byte of the main
// menu, resident memory, and many doors at once echoing a keystroke.
//
// Usage: bench_door_bench [path of tresk40] [doors at once]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Only differences between two calls mean anything: the monotonic clock has an arbitrary start,
// and setting the system time does not move it.
double NowSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Owns the master descriptor and closes it once, so it must not be copied; the many-doors part
// holds each through a unique_ptr, which lets a Node move while the descriptor stays open.
struct PtyPair {
  int master = -1;
  std::string path;
  PtyPair() {
    // O_CLOEXEC keeps the master out of the doors started later. grantpt and unlockpt must both
    // come before a door opens the device at `path`.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    path = ptsname(master);
  }
  ~PtyPair() { close(master); }
};

// Makes a new directory for one door, which the caller removes. With `dropFile`, DOOR.SYS gets 52
// CRLF lines, "x" wherever no value is set, and is closed before the return, so a door started
// afterwards finds it complete.
std::string MakeBoard(const std::string& source, bool dropFile) {
  char pattern[] = "/tmp/tresk-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::filesystem::copy(source + "/sample/board", dir,
                        std::filesystem::copy_options::recursive);
  if (dropFile) {
    std::ofstream drop(dir + "/DOOR.SYS", std::ios::binary);
    for (int n = 1; n <= 52; ++n) {
      const char* line = n == 1    ? "COM1:"
                         : n == 2  ? "19200"
                         : n == 10 ? "Bench Caller"
                         : n == 19 ? "60"
                         : n == 20 ? "GR"
                                   : "x";
      drop << line << "\r\n";
    }
  }
  return dir;
}

// Returns in the parent straight after the fork, perhaps before the door has been executed. A null
// `arg` ends the execl list early.
pid_t StartDoor(const std::string& door, const std::string& dir,
                const std::string& line, const char* arg = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    // A session of its own detaches the door from the bench's terminal. With the standard
    // descriptors on /dev/null, what the bench reads comes through the device in TRESK_COM1.
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TRESK_COM1", line.c_str(), 1);
    setenv("TRESK_CONSOLE", "none", 1);
    execl(door.c_str(), door.c_str(), arg, static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child without flushing stdio buffers copied
    // from the bench, and keeps it from running on as a second bench.
    _exit(127);
  }
  return pid;
}

// Reads from `fd` until `needle` arrives; false after `seconds`.
bool ReadUntil(int fd, const std::string& needle, double seconds,
               std::string* seen = nullptr) {
  // Everything read is kept, so a needle split between two reads is still found. Bytes that arrive
  // behind the needle are consumed with it and a later call does not see them.
  std::string got;
  double end = NowSeconds() + seconds;
  while (got.find(needle) == std::string::npos) {
    // Worked out anew on each pass, so output that trickles in cannot extend the deadline. Less
    // than a whole millisecond left truncates to 0 and counts as expired.
    int left = static_cast<int>((end - NowSeconds()) * 1000);
    if (left <= 0) return false;
    struct pollfd p {
      fd, POLLIN, 0
    };
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[8192];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  if (seen) *seen = got;
  return true;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The program name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are counted from the last ')'. fields[0] is then the third field of the stat line, which makes
  // fields[11] and fields[12] the 14th and 15th: user and system time in clock ticks.
  std::string rest = text.substr(text.rfind(')') + 2);
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < rest.size()) {
    size_t space = rest.find(' ', at);
    fields.push_back(rest.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  double ticks = sysconf(_SC_CLK_TCK);
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // VmHWM is the peak resident size so far, not the current one. stol skips the padding and
    // stops before the unit; -1 means the line was not found.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void Report(const char* what, double value, const char* unit, double target,
            bool below = true) {
  // Limits are strict when `below` is set: a value equal to the target is MISSED.
  bool ok = below ? value < target : value >= target;
  std::printf("%-46s %10.3f %-4s target %s %g %s  %s\n", what, value, unit,
              below ? "<" : ">=", target, unit, ok ? "ok" : "MISSED");
}

// Waiting for the exit reaps the child and lets the caller delete the door's directory without the
// door still using it. The wait has no time limit.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string door = argc > 1 ? argv[1] : "build/tresk40";
  int many = argc > 2 ? std::atoi(argv[2]) : 200;
  // StartDoor changes directory before execl, so a relative path would no longer lead to the
  // program.
  door = std::filesystem::absolute(door).string();
  // Two levels up from the program: /src/build/tresk40 gives /src. Without a sample board there,
  // the current directory is used.
  std::string source =
      std::filesystem::path(door).parent_path().parent_path().string();
  if (!std::filesystem::exists(source + "/sample/board")) source = ".";

  // Start-up to the first byte of the main menu, over several runs.
  std::vector<double> startTimes;
  long resident = 0;
  double idleCpu = 0;
  for (int run = 0; run < 10; ++run) {
    std::string dir = MakeBoard(source, true);
    PtyPair line;
    // Taken before the fork, so the figure includes process creation and exec as well as the
    // door's own start-up.
    double start = NowSeconds();
    pid_t pid = StartDoor(door, dir, line.path);
    std::string seen;
    if (!ReadUntil(line.master, "\f", 5)) {
      std::fprintf(stderr, "no main menu\n");
      return 1;
    }
    startTimes.push_back((NowSeconds() - start) * 1000);
    ReadUntil(line.master, "Your Whim ?", 5);
    // Only the first run pays for the ten-second idle sample; the others just add start times.
    if (run == 0) {
      resident = ResidentKilobytes(pid);
      // Ten seconds at the prompt.
      double before = CpuSeconds(pid);
      usleep(10 * 1000 * 1000);
      // Percent of one processor. The kernel counts in ticks: at 100 ticks a second, a single tick
      // over the 10 seconds is 0.01 / 10 * 100 = 0.1 %, already the whole target.
      idleCpu = (CpuSeconds(pid) - before) / 10.0 * 100.0;
    }
    Stop(pid);
    std::filesystem::remove_all(dir);
  }
  std::sort(startTimes.begin(), startTimes.end());

  // The missing-drop-file notice's delay of 8 seconds.
  double delayCpu = 0;
  {
    std::string dir = MakeBoard(source, false);
    PtyPair line;
    pid_t pid = StartDoor(door, dir, line.path);
    int status;
    struct rusage usage;
    // Blocks until the door exits by itself and reaps it, so no Stop follows. The usage covers the
    // child's whole life, start-up included.
    wait4(pid, &status, 0, &usage);
    double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                 usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    // All that processor time is set against the 8 seconds: 0.004 s would give 0.05 %.
    delayCpu = cpu / 8.0 * 100.0;
    std::filesystem::remove_all(dir);
  }

  // Many doors at once, each echoing one keystroke.
  std::vector<double> echoes;
  {
    struct Node {
      std::string dir;
      std::unique_ptr<PtyPair> line;
      pid_t pid;
    };
    std::vector<Node> nodes;
    for (int i = 0; i < many; ++i) {
      Node node{MakeBoard(source, true), std::make_unique<PtyPair>(), 0};
      node.pid = StartDoor(door, node.dir, node.line->path);
      nodes.push_back(std::move(node));
    }
    // No key is sent until this has gone through every door, so start-up work does not mix with
    // the echo times. Output of doors further down the list waits in their pseudo-terminals
    // meanwhile.
    for (Node& node : nodes) ReadUntil(node.line->master, "Your Whim ?", 20);
    // Every caller presses a key at the same moment; each echo is timed
    // from that moment.
    std::vector<pollfd> fds;
    // fds, echoed and nodes share one index, so their order must stay the same.
    for (Node& node : nodes) fds.push_back({node.line->master, POLLIN, 0});
    std::vector<bool> echoed(nodes.size(), false);
    // One start time for all: a door late in the list also carries the time spent writing to those
    // before it.
    double start = NowSeconds();
    for (Node& node : nodes) {
      if (write(node.line->master, "x", 1) != 1) continue;
    }
    size_t left = nodes.size();
    while (left > 0 && NowSeconds() - start < 5) {
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      // Read once per wake-up, before any reading, so the bench's own reads do not add to the
      // times of doors that were ready together.
      double now = NowSeconds();
      for (size_t i = 0; i < fds.size(); ++i) {
        if (echoed[i] || !(fds[i].revents & POLLIN)) continue;
        char buffer[256];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, n).find('x') != std::string::npos) {
          echoed[i] = true;
          --left;
          echoes.push_back((now - start) * 1000);
        }
      }
    }
    for (Node& node : nodes) {
      Stop(node.pid);
      std::filesystem::remove_all(node.dir);
    }
  }
  // The report takes the median at size / 2 and the worst at the back, which needs sorted values.
  std::sort(echoes.begin(), echoes.end());

  std::printf("tresk40 figures (%s)\n", door.c_str());
  Report("CPU waiting 10 s at a prompt", idleCpu, "%", 0.1);
  Report("CPU during the 8 s drop-file notice", delayCpu, "%", 0.1);
  Report("start to first byte of the menu (median)",
         startTimes[startTimes.size() / 2], "ms", 5);
  Report("start to first byte of the menu (worst of 10)", startTimes.back(),
         "ms", 5);
  Report("resident memory at the menu", resident / 1024.0, "MB", 4);
  if (!echoes.empty()) {
    // The label counts the doors that echoed, not those started; a door silent for the 5 seconds
    // is missing from both figures.
    char what[80];
    std::snprintf(what, sizeof what, "%d doors: echo of a key (median)",
                  static_cast<int>(echoes.size()));
    Report(what, echoes[echoes.size() / 2], "ms", 10);
    std::snprintf(what, sizeof what, "%d doors: echo of a key (worst)",
                  static_cast<int>(echoes.size()));
    Report(what, echoes.back(), "ms", 10);
  }
  // A MISSED target shows only in the printed text; the exit status stays 0.
  return 0;
}
