// Measures watching: doors on caller pseudo-terminals, each watched by
// tresked --watch on a pseudo-terminal of its own. Prints each figure
// beside its target: keystroke to the watcher's screen (median and 99th
// percentile), processor time of an idle watched door and an idle watcher,
// resident memory the monitor adds to a door, and system calls per caller
// keystroke without a watcher, with the monitor and without it.
//
// Usage: bench_monitor_bench [tresk40] [tresked] [doors at once]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/pty_process.h"

namespace {

using tresk::bench::Now;

// The watchers' screens are 100 by 30.
struct Pty : tresk::bench::Pty {
  Pty() : tresk::bench::Pty(30, 100) {}
};

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::vector<std::string>& env, const std::string& tty) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int io = open(tty.empty() ? "/dev/null" : tty.c_str(), O_RDWR);
    dup2(io, 0);
    dup2(io, 1);
    dup2(io, 2);
    std::map<std::string, std::string> settings;
    for (const std::string& e : env) {
      size_t equals = e.find('=');
      settings[e.substr(0, equals)] = e.substr(equals + 1);
    }
    tresk::testing::RunInChild(argv, dir, settings);
  }
  return pid;
}

std::string Board(const std::string& root, int n) {
  return tresk::bench::MakeNode(TRESK_SOURCE_DIR,
                                root + "/node" + std::to_string(n));
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  size_t at = close + 2;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return fields.size() > 13 ? (std::stod(fields[11]) + std::stod(fields[12])) /
                                  sysconf(_SC_CLK_TCK)
                            : 0;
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// System calls of the door for `keys` keystrokes typed and erased at the
// menu prompt, as strace counts them; -1 without strace.
double SyscallsPerKey(Pty& line, pid_t door, int keys) {
  if (system("command -v strace >/dev/null 2>&1") != 0) return -1;
  std::string out = "/tmp/tresk-bench-strace-" + std::to_string(door);
  pid_t tracer =
      Spawn({"/bin/sh", "-c",
             "exec strace -qq -p " + std::to_string(door) + " -o " + out},
            "/", {}, "");
  usleep(300000);
  for (int i = 0; i < keys; ++i) {
    if (write(line.master, i % 2 == 0 ? "a" : "\b", 1) != 1) break;
    usleep(20000);
    line.Drain();
  }
  usleep(200000);
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
  std::ifstream trace(out);
  std::string entry;
  long count = 0;
  while (std::getline(trace, entry)) ++count;
  std::filesystem::remove(out);
  return static_cast<double>(count) / keys;
}

}  // namespace

int main(int argc, char** argv) {
  // Absolute: the programs start in their node directories.
  std::string door = std::filesystem::absolute(argc > 1 ? argv[1] : "tresk40");
  std::string tresked =
      std::filesystem::absolute(argc > 2 ? argv[2] : "tresked");
  int count = argc > 3 ? std::atoi(argv[3]) : 50;
  char pattern[] = "/tmp/tresk-monitor-bench-XXXXXX";
  std::string root = mkdtemp(pattern);
  std::string runtime = root + "/run";
  std::string closed = root + "/open";  // open to others: no monitor
  mkdir(runtime.c_str(), 0700);
  mkdir(closed.c_str(), 0755);
  chmod(closed.c_str(), 0755);

  std::vector<std::unique_ptr<Pty>> lines, screens;
  std::vector<pid_t> doors, watchers;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::make_unique<Pty>());
    screens.push_back(std::make_unique<Pty>());
    std::string dir = Board(root, i);
    doors.push_back(
        Spawn({door}, dir,
              {"TRESK_COM1=" + lines.back()->path, "TRESK_CONSOLE=none",
               "TRESK_RUNTIME_DIR=" + runtime},
              ""));
    lines.back()->Await("Your Whim ?", 5);
    watchers.push_back(
        Spawn({tresked, "--read-only", "--watch", std::to_string(doors.back())},
              dir, {"TRESK_RUNTIME_DIR=" + runtime}, screens.back()->path));
    screens.back()->Await("Ctrl-] detaches", 5);
  }

  // Keystroke to echo on the watcher's screen, every door in turn.
  std::vector<double> ms;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < count; ++i) {
      double start = Now();
      if (write(lines[i]->master, "a", 1) != 1) continue;
      if (screens[i]->Await("a", 2)) ms.push_back((Now() - start) * 1000);
      if (write(lines[i]->master, "\b", 1) != 1) continue;
      screens[i]->Drain();
      lines[i]->Drain();
    }
  }
  std::sort(ms.begin(), ms.end());
  double median = ms.empty() ? -1 : ms[ms.size() / 2];
  double p99 =
      ms.empty() ? -1 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  std::printf(
      "keystroke to the watcher's screen, %d doors watched: median %.2f ms "
      "(target <= 1 ms), 99th percentile %.2f ms (target <= 5 ms)\n",
      count, median, p99);

  // Idle: ten seconds of nothing.
  double doorCpu = CpuSeconds(doors[0]), watcherCpu = CpuSeconds(watchers[0]);
  sleep(10);
  std::printf(
      "idle over 10 s: watched door %.1f%%, watcher %.1f%% of a core "
      "(target 0.0%%)\n",
      (CpuSeconds(doors[0]) - doorCpu) * 10,
      (CpuSeconds(watchers[0]) - watcherCpu) * 10);

  // Memory and system calls: a door with the monitor and one without.
  long rssWatched = RssKb(doors[0]);
  Pty plainLine;
  std::string plainDir = Board(root, count);
  pid_t plain = Spawn({door}, plainDir,
                      {"TRESK_COM1=" + plainLine.path, "TRESK_CONSOLE=none",
                       "TRESK_RUNTIME_DIR=" + closed},
                      "");
  plainLine.Await("Your Whim ?", 5);
  Pty quietLine;
  pid_t quiet = Spawn({door}, Board(root, count + 1),
                      {"TRESK_COM1=" + quietLine.path, "TRESK_CONSOLE=none",
                       "TRESK_RUNTIME_DIR=" + runtime},
                      "");
  quietLine.Await("Your Whim ?", 5);
  std::printf(
      "resident memory: %ld KB with the monitor (watched), %ld KB unwatched, "
      "%ld KB without it: %ld KB added (target <= 256 KB)\n",
      rssWatched, RssKb(quiet), RssKb(plain), rssWatched - RssKb(plain));
  double with = SyscallsPerKey(quietLine, quiet, 40);
  double without = SyscallsPerKey(plainLine, plain, 40);
  if (with < 0) {
    std::printf("system calls per keystroke: strace not installed\n");
  } else {
    std::printf(
        "system calls per caller keystroke, no watcher: %.1f with the monitor, "
        "%.1f without it (target: the same)\n",
        with, without);
  }

  for (pid_t pid : watchers) Stop(pid);
  for (pid_t pid : doors) Stop(pid);
  Stop(plain);
  Stop(quiet);
  std::filesystem::remove_all(root);
  return 0;
}
