// Measures tresk40 side by side with the floor door (bench/floor_door.c, the
// least a door run as a process per call does) and prints a markdown table:
// each figure as tresk40, floor and their ratio. Runs of the two doors
// alternate; every figure is taken over several rounds and shown as the
// range of the rounds' medians. The doors run as the targets are set: a
// pseudo-terminal line named by TRESK_COM1, no console, no watcher. Nothing
// here spins: every wait is a poll or epoll with a timeout.
//
// Usage: bench_floor_bench TRESK40 TRESKED FLOOR [rounds, default 5]

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/pty_process.h"

namespace {

using tresk::bench::Await;
using tresk::bench::Drain;
using tresk::bench::Now;
using tresk::bench::Pty;

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle]
                           : (values[middle - 1] + values[middle]) / 2;
}

// How a door's line reaches it.
struct LineSetup {
  std::string com1;      // TRESK_COM1, "" for none
  std::string terminal;  // a device for standard input and output, made the
                         // session's terminal; "" for /dev/null
  int inherited = -1;    // a descriptor given to the door as 3
};

LineSetup Device(const std::string& path) { return {path, "", -1}; }
LineSetup Terminal(const std::string& path) { return {"", path, -1}; }
LineSetup NoLine() { return {"", "", -1}; }

// In a forked child: a session of its own, the line as set up, then the
// program.
[[noreturn]] void BecomeDoor(const std::vector<std::string>& argv,
                             const std::string& dir,
                             std::map<std::string, std::string> env,
                             const LineSetup& line) {
  setsid();
  int null = open("/dev/null", O_RDWR);
  int io = line.terminal.empty() ? null : open(line.terminal.c_str(), O_RDWR);
  dup2(io, 0);
  dup2(io, 1);
  dup2(null, 2);
  if (line.inherited >= 0) dup2(line.inherited, 3);
  env["TRESK_COM1"] = line.com1;
  tresk::testing::RunInChild(argv, dir, env);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::map<std::string, std::string>& env,
            const LineSetup& line) {
  pid_t pid = fork();
  if (pid == 0) BecomeDoor(argv, dir, env, line);
  return pid;
}

// The program `name` as the PATH finds it; `name` itself when it does not.
std::string FromPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t colon = std::min(dirs.find(':', at), dirs.size());
    std::string candidate = dirs.substr(at, colon - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return name;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Private_Dirty of /proc/PID/smaps_rollup, in kB.
long PrivateDirtyKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  long total = 0;
  while (std::getline(rollup, line)) {
    if (line.rfind("Private_Dirty:", 0) == 0)
      total += std::stol(line.substr(14));
  }
  return total;
}

class Bench {
 public:
  Bench(std::string tresk40, std::string tresked, std::string floor)
      : tresk40_(std::move(tresk40)),
        tresked_(std::move(tresked)),
        floor_(std::move(floor)) {
    char pattern[] = "/tmp/tresk-floor-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    runtime_ = root_ + "/run";
    mkdir(runtime_.c_str(), 0700);
  }
  ~Bench() { std::filesystem::remove_all(root_); }

  const std::string& door(bool floor) const {
    return floor ? floor_ : tresk40_;
  }
  const std::string& tresked() const { return tresked_; }
  const std::string& root() const { return root_; }

  std::map<std::string, std::string> Env() const {
    return {{"TRESK_CONSOLE", "none"},
            {"TRESK_RUNTIME_DIR", runtime_},
            {"TMUX", ""}};
  }

  // A node directory: a copy of the sample board with a DOOR.SYS.
  std::string Board() {
    return tresk::bench::MakeNode(TRESK_SOURCE_DIR,
                                  root_ + "/node" + std::to_string(++boards_));
  }

 private:
  std::string tresk40_, tresked_, floor_, root_, runtime_;
  int boards_ = 0;
};

// Per round, the median of tresk40's samples and of the floor's.
struct Figure {
  Figure(std::string name, std::string unit, int decimals = 2)
      : name(std::move(name)), unit(std::move(unit)), decimals(decimals) {}
  std::string name;
  std::string unit;
  int decimals;
  std::vector<double> door, floor;  // one median a round
  std::string note;                 // after the tresk40 column's values
};

std::string Range(const std::vector<double>& values, int decimals,
                  const std::string& unit) {
  if (values.empty()) return "-";
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  if (std::abs(*high - *low) < 0.5 * std::pow(10.0, -decimals)) {
    std::snprintf(text, sizeof text, "%.*f", decimals, *low);
  } else {
    std::snprintf(text, sizeof text, "%.*f-%.*f", decimals, *low, decimals,
                  *high);
  }
  return unit.empty() ? text : text + (" " + unit);
}

// What is being measured, on standard error while the table waits.
void Progress(const char* next) {
  std::fprintf(stderr, "floor bench: %s\n", next);
}

// Pins this process, and so every program it starts, to the first two
// processors it may run on; returns their numbers.
std::string PinToTwoCores() {
  cpu_set_t allowed, pinned;
  CPU_ZERO(&pinned);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "not pinned";
  std::string cores;
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&pinned) < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &pinned);
    cores += (cores.empty() ? "" : ",") + std::to_string(cpu);
  }
  if (sched_setaffinity(0, sizeof pinned, &pinned) != 0) return "not pinned";
  return "pinned to processors " + cores;
}

// The figure's row of the markdown table.
std::string Row(const Figure& f) {
  std::string ratio = "-";
  if (!f.floor.empty() && f.floor.size() == f.door.size()) {
    std::vector<double> ratios;
    for (size_t i = 0; i < f.door.size(); ++i) {
      if (f.floor[i] > 0) ratios.push_back(f.door[i] / f.floor[i]);
    }
    ratio = Range(ratios, 2, "");
  }
  std::string door = Range(f.door, f.decimals, f.unit);
  if (!f.note.empty()) door += " " + f.note;
  std::string floor =
      f.floor.empty() ? "-" : Range(f.floor, f.decimals, f.unit);
  return "| " + f.name + " | " + door + " | " + floor + " | " + ratio + " |\n";
}

// Start to the first byte of the menu, and the private dirty memory of the
// door waiting at it.
void StartAndMemory(Bench& bench, int rounds, Figure& start, Figure& memory) {
  const int runs = 20;
  auto once = [&](bool floor, std::vector<double>& ms,
                  std::vector<double>& kb) {
    std::string dir = bench.Board();
    Pty line;
    double first = 0;
    double begun = Now();
    pid_t pid = Spawn({bench.door(floor)}, dir, bench.Env(), Device(line.path));
    bool shown = Await(line.master, "Your Whim ?", 10, &first);
    if (shown) {
      ms.push_back((first - begun) * 1000);
      Drain(line.master, 30);
      kb.push_back(static_cast<double>(PrivateDirtyKb(pid)));
    }
    Stop(pid);
    std::filesystem::remove_all(dir);
  };
  std::vector<double> ignored, ignoredToo;
  once(false, ignored, ignoredToo);  // the page cache warmed
  once(true, ignored, ignoredToo);
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> ms[2], kb[2];
    for (int run = 0; run < runs; ++run) {
      once(false, ms[0], kb[0]);
      once(true, ms[1], kb[1]);
    }
    start.door.push_back(Median(ms[0]));
    start.floor.push_back(Median(ms[1]));
    memory.door.push_back(Median(kb[0]));
    memory.floor.push_back(Median(kb[1]));
  }
}

// `many` doors of each kind at their prompts; each round every door of one
// kind gets a keystroke at the same moment and the echoes are timed from
// it, tresk40's doors and the floor's in turn.
void EchoAtOnce(Bench& bench, int many, int rounds, Figure& figure) {
  struct Node {
    std::string dir;
    std::unique_ptr<Pty> line;
    pid_t pid = 0;
  };
  std::vector<Node> nodes[2];
  for (int kind = 0; kind < 2; ++kind) {
    for (int i = 0; i < many; ++i) {
      Node node{bench.Board(), std::make_unique<Pty>()};
      node.pid = Spawn({bench.door(kind == 1)}, node.dir, bench.Env(),
                       Device(node.line->path));
      nodes[kind].push_back(std::move(node));
    }
  }
  for (auto& kind : nodes) {
    for (Node& node : kind) Await(node.line->master, "Your Whim ?", 60);
  }
  for (auto& kind : nodes) {
    for (Node& node : kind) Drain(node.line->master, 0);
  }
  auto round = [&](std::vector<Node>& doors) {
    int poller = epoll_create1(EPOLL_CLOEXEC);
    for (size_t i = 0; i < doors.size(); ++i) {
      struct epoll_event e {};
      e.events = EPOLLIN;
      e.data.u64 = i;
      epoll_ctl(poller, EPOLL_CTL_ADD, doors[i].line->master, &e);
    }
    // A key, then the backspace that takes it back, three times: each
    // awaited on every door; only the key's echo is timed.
    std::vector<double> ms;
    for (char key : {'x', '\b', 'x', '\b', 'x', '\b'}) {
      std::vector<bool> echoed(doors.size(), false);
      double begun = Now();
      for (Node& node : doors) {
        if (write(node.line->master, &key, 1) != 1) continue;
      }
      size_t left = doors.size();
      std::vector<struct epoll_event> events(doors.size());
      while (left > 0 && Now() - begun < 20) {
        int n = epoll_wait(poller, events.data(),
                           static_cast<int>(events.size()), 100);
        double now = Now();
        for (int e = 0; e < n; ++e) {
          size_t i = events[e].data.u64;
          char buffer[256];
          ssize_t got = read(doors[i].line->master, buffer, sizeof buffer);
          if (got <= 0 || echoed[i]) continue;
          if (std::string(buffer, got).find(key) == std::string::npos) continue;
          echoed[i] = true;
          --left;
          if (key == 'x') ms.push_back((now - begun) * 1000);
        }
      }
    }
    for (Node& node : doors) Drain(node.line->master, 0);
    close(poller);
    return Median(ms);
  };
  for (int r = 0; r < rounds; ++r) {
    figure.door.push_back(round(nodes[0]));
    figure.floor.push_back(round(nodes[1]));
  }
  for (auto& kind : nodes) {
    for (Node& node : kind) kill(node.pid, SIGTERM);
  }
  for (auto& kind : nodes) {
    for (Node& node : kind) {
      waitpid(node.pid, nullptr, 0);
      std::filesystem::remove_all(node.dir);
    }
  }
}

// A door run under ptrace from its exec on, counting the system calls of
// all its threads and children. The tracer is a thread of its own that
// started the door, as ptrace wants; the counts are read while it runs.
class SyscallCounter {
 public:
  SyscallCounter(Bench& bench, bool floor, const std::string& linePath)
      : linePath_(linePath) {
    std::vector<std::string> argv{bench.door(floor)};
    std::string dir = bench.Board();
    dir_ = dir;
    auto env = bench.Env();
    std::promise<pid_t> started;
    std::future<pid_t> door = started.get_future();
    tracer_ = std::thread(
        [this, argv, dir, env, &started] { Trace(argv, dir, env, started); });
    pid_ = door.get();
  }
  ~SyscallCounter() {
    kill(pid_, SIGTERM);
    tracer_.join();
    std::filesystem::remove_all(dir_);
  }

  long calls() const { return calls_.load(); }
  long beforeFirstByte() const { return beforeFirstByte_.load(); }
  long carrierPolls() const { return carrierPolls_.load(); }

  // Waits until the door has made no system call for `milliseconds`.
  void AwaitIdle(int milliseconds) {
    long seen = -1;
    while (calls() != seen) {
      seen = calls();
      struct timespec pause = {0, milliseconds * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }

 private:
  bool WritesToLine(pid_t tid, const struct __ptrace_syscall_info& info) {
    long nr = static_cast<long>(info.entry.nr);
    if (nr != SYS_write && nr != SYS_writev && nr != SYS_sendto &&
        nr != SYS_sendmsg && nr != SYS_pwrite64) {
      return false;
    }
    return IsLine(tid, static_cast<int>(info.entry.args[0]));
  }

  bool IsLine(pid_t tid, int fd) {
    std::string link =
        "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd);
    std::error_code error;
    return std::filesystem::read_symlink(link, error).string() == linePath_;
  }

  // A look at the line that does not wait: a poll of it alone with no
  // time-out, or a read of its modem lines.
  bool ChecksLine(pid_t tid, const struct __ptrace_syscall_info& info) {
    long nr = static_cast<long>(info.entry.nr);
    const auto& args = info.entry.args;
    if (nr == SYS_ioctl) {
      return args[1] == TIOCMGET && IsLine(tid, static_cast<int>(args[0]));
    }
    bool noWait = false;
#ifdef SYS_poll
    if (nr == SYS_poll) noWait = args[2] == 0;
#endif
    if (nr == SYS_ppoll && args[2] != 0) {
      long seconds = ptrace(PTRACE_PEEKDATA, tid, args[2], nullptr);
      long nanoseconds = ptrace(PTRACE_PEEKDATA, tid, args[2] + 8, nullptr);
      noWait = seconds == 0 && nanoseconds == 0;
    }
    if (!noWait || args[1] != 1) return false;
    long fd = ptrace(PTRACE_PEEKDATA, tid, args[0], nullptr);
    return IsLine(tid, static_cast<int>(fd & 0xffffffff));
  }

  void Trace(const std::vector<std::string>& argv, const std::string& dir,
             const std::map<std::string, std::string>& env,
             std::promise<pid_t>& started) {
    pid_t pid = fork();
    if (pid == 0) {
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      raise(SIGSTOP);
      BecomeDoor(argv, dir, env, Device(linePath_));
    }
    int status;
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_TRACECLONE |
               PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    started.set_value(pid);
    bool counting = false;
    for (;;) {
      pid_t tid = waitpid(-1, &status, __WALL);
      if (tid < 0) break;
      if (!WIFSTOPPED(status)) continue;
      int signal = WSTOPSIG(status);
      int event = status >> 16;
      int deliver = 0;
      if (signal == (SIGTRAP | 0x80)) {
        struct __ptrace_syscall_info info {};
        if (counting &&
            ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
            info.op == PTRACE_SYSCALL_INFO_ENTRY) {
          long before = calls_.fetch_add(1);
          if (beforeFirstByte_.load() < 0) {
            if (WritesToLine(tid, info)) {
              beforeFirstByte_.store(before);
            } else if (ChecksLine(tid, info)) {
              ++carrierPolls_;
            }
          }
        }
      } else if (event == PTRACE_EVENT_EXEC) {
        counting = true;
      } else if (event == 0 && signal != SIGSTOP) {
        deliver = signal;
      }
      ptrace(PTRACE_SYSCALL, tid, nullptr, deliver);
    }
  }

  std::string linePath_, dir_;
  std::thread tracer_;
  pid_t pid_ = 0;
  std::atomic<long> calls_{0}, beforeFirstByte_{-1}, carrierPolls_{0};
};

// System calls before the first byte on the line, and per keystroke typed
// and erased at the prompt.
void SystemCalls(Bench& bench, int rounds, Figure& start, Figure& perKey) {
  const int keys = 20;
  std::vector<double> polls;
  for (int round = 0; round < rounds; ++round) {
    for (int kind = 0; kind < 2; ++kind) {
      Pty line;
      SyscallCounter door(bench, kind == 1, line.path);
      if (!Await(line.master, "Your Whim ?", 20)) continue;
      Drain(line.master, 30);
      door.AwaitIdle(50);
      long before = door.calls();
      for (int i = 0; i < keys; ++i) {
        const char* key = i % 2 == 0 ? "a" : "\b";
        if (write(line.master, key, 1) != 1) break;
        Await(line.master, key, 5);
      }
      door.AwaitIdle(50);
      double each = static_cast<double>(door.calls() - before) / keys;
      (kind == 0 ? start.door : start.floor)
          .push_back(static_cast<double>(door.beforeFirstByte()));
      (kind == 0 ? perKey.door : perKey.floor).push_back(each);
      if (kind == 0) polls.push_back(static_cast<double>(door.carrierPolls()));
    }
  }
  start.note = "(" + Range(polls, 0, "carrier polls)");
}

// Q and Enter at the menu to the door's exit, the door reading everything
// it sent, on each kind of line.
void Quit(Bench& bench, int rounds, std::vector<Figure>& figures) {
  const int runs = 3;
  enum Kind { kTerminal, kSocket, kSerial };
  auto once = [&](Kind kind) {
    std::string dir = bench.Board();
    Pty pty;
    int pair[2] = {-1, -1};
    LineSetup setup = NoLine();
    int far = pty.master;
    if (kind == kTerminal) setup.terminal = pty.path;
    if (kind == kSerial) setup.com1 = pty.path;
    if (kind == kSocket) {
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
      setup.com1 = "fd:3";
      setup.inherited = pair[1];
      far = pair[0];
    }
    pid_t pid = Spawn({bench.door(false)}, dir, bench.Env(), setup);
    if (pair[1] >= 0) close(pair[1]);
    double ms = -1;
    int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (Await(far, "Your Whim ?", 10)) {
      Drain(far, 30);
      double begun = Now();
      if (write(far, "Q\r", 2) == 2) {
        struct pollfd p[2] = {{far, POLLIN, 0}, {exited, POLLIN, 0}};
        while (Now() - begun < 10 && poll(p, 2, 1000) >= 0) {
          if (p[1].revents & POLLIN) {
            ms = (Now() - begun) * 1000;
            break;
          }
          char buffer[8192];
          if ((p[0].revents & (POLLIN | POLLHUP)) &&
              read(far, buffer, sizeof buffer) <= 0) {
            p[0].fd = -1;  // the door closed its end
          }
        }
      }
    }
    close(exited);
    Stop(pid);
    if (pair[0] >= 0) close(pair[0]);
    std::filesystem::remove_all(dir);
    return ms;
  };
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> ms[3];
    for (int run = 0; run < runs; ++run) {
      for (Kind kind : {kTerminal, kSocket, kSerial}) {
        double taken = once(kind);
        if (taken >= 0) ms[kind].push_back(taken);
      }
    }
    for (int kind = 0; kind < 3; ++kind) {
      figures[kind].door.push_back(Median(ms[kind]));
    }
  }
}

// Watching a call: the time a key's echo reaches `tresked --watch` after it
// reached the caller, against the time tmux attach adds over the caller's
// own echo (tresk40 in a tmux pane, a client attached on another
// pseudo-terminal, the key typed at that client, beside the same door on a
// bare pseudo-terminal).
void WatcherLag(Bench& bench, int rounds, Figure& figure,
                std::string& watchDetails) {
  const int keys = 20;
  auto env = bench.Env();
  // tresk40 watched by tresked.
  Pty caller, screen;
  std::string watchedDir = bench.Board();
  pid_t watched =
      Spawn({bench.door(false)}, watchedDir, env, Device(caller.path));
  Await(caller.master, "Your Whim ?", 10);
  pid_t watcher = Spawn(
      {bench.tresked(), "--read-only", "--watch", std::to_string(watched)},
      watchedDir, env, Terminal(screen.path));
  Await(screen.master, "Ctrl-] detaches", 10);
  // tresk40 on a bare terminal, and in a tmux pane.
  Pty bare, client;
  std::string bareDir = bench.Board();
  pid_t direct = Spawn({bench.door(false)}, bareDir, env, Terminal(bare.path));
  Await(bare.master, "Your Whim ?", 10);
  std::string socket = bench.root() + "/tmux";
  std::string tmux = FromPath("tmux");
  std::string paneDir = bench.Board();
  std::string command =
      "exec env -u TRESK_COM1 TRESK_CONSOLE=none "
      "TRESK_RUNTIME_DIR=" +
      env["TRESK_RUNTIME_DIR"] + " " + bench.door(false);
  pid_t server = Spawn({tmux, "-S", socket, "-f", "/dev/null", "new-session",
                        "-d", "-x", "80", "-y", "25", "-c", paneDir, command,
                        ";", "set-option", "-g", "status", "off"},
                       paneDir, env, NoLine());
  waitpid(server, nullptr, 0);
  env["TERM"] = "xterm";
  pid_t attached = Spawn({tmux, "-S", socket, "attach"}, paneDir, env,
                         Terminal(client.path));
  bool haveTmux = Await(client.master, "Whim", 10);
  Drain(client.master, 100);
  Drain(bare.master, 30);
  Drain(caller.master, 30);
  Drain(screen.master, 30);

  // The time each of `ends` shows `key` after it was typed at `at`.
  auto echoTimes = [](int at, std::vector<int> ends, char key) {
    std::vector<double> ms(ends.size(), -1);
    std::vector<struct pollfd> p;
    for (int fd : ends) p.push_back({fd, POLLIN, 0});
    double begun = Now();
    if (write(at, &key, 1) != 1) return ms;
    size_t left = ends.size();
    while (left > 0 && Now() - begun < 5) {
      if (poll(p.data(), p.size(), 1000) <= 0) continue;
      double now = Now();
      for (size_t i = 0; i < p.size(); ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        char buffer[8192];
        ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, n).find(key) != std::string::npos) {
          ms[i] = (now - begun) * 1000;
          p[i].fd = -1;
          --left;
        }
      }
    }
    return ms;
  };
  // Each end is timed on keys of its own, so that one wake-up of the bench
  // never reads both ends at once; the backspaces that take the keys back
  // are not timed.
  std::vector<double> echoes[4];  // caller, watcher, bare, tmux client
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> ms[4];
    for (int i = 0; i < keys; ++i) {
      int timed = i % 2 == 0 ? caller.master : screen.master;
      double w = echoTimes(caller.master, {timed}, 'a')[0];
      double b = echoTimes(bare.master, {bare.master}, 'a')[0];
      double t =
          haveTmux ? echoTimes(client.master, {client.master}, 'a')[0] : -1;
      if (w >= 0) ms[i % 2].push_back(w);
      if (b >= 0) ms[2].push_back(b);
      if (t >= 0) ms[3].push_back(t);
      // The key taken back; a screen may draw the backspace as a cursor
      // movement, so its echo is not looked for.
      for (int at : {caller.master, bare.master, client.master}) {
        if (write(at, "\b", 1) != 1) continue;
      }
      for (int fd :
           {caller.master, screen.master, bare.master, client.master}) {
        Drain(fd, 10);
      }
    }
    for (int end = 0; end < 4; ++end) echoes[end].push_back(Median(ms[end]));
    figure.door.push_back((Median(ms[1]) - Median(ms[0])) * 1000);
    if (haveTmux) {
      figure.floor.push_back((Median(ms[3]) - Median(ms[2])) * 1000);
    }
  }
  const char* names[4] = {"the caller's (tresk40 watched)",
                          "tresked --watch's screen",
                          "the caller's (tresk40 on its own terminal)",
                          "the tmux client's (the same in a tmux pane)"};
  for (int end = 0; end < 4; ++end) {
    watchDetails += std::string("  echo on ") + names[end] + ": " +
                    Range(echoes[end], 3, "ms") + "\n";
  }
  if (!haveTmux) watchDetails += "  tmux did not start: no tmux figure\n";
  Stop(watcher);
  Stop(watched);
  Stop(direct);
  pid_t killer =
      Spawn({tmux, "-S", socket, "kill-server"}, paneDir, env, NoLine());
  waitpid(killer, nullptr, 0);
  Stop(attached);
  for (const std::string& dir : {watchedDir, bareDir, paneDir}) {
    std::filesystem::remove_all(dir);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TRESK40 TRESKED FLOOR [rounds]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  // A descriptor for each pseudo-terminal of 2000 doors at once.
  struct rlimit files;
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  signal(SIGPIPE, SIG_IGN);

  Bench bench(std::filesystem::absolute(argv[1]),
              std::filesystem::absolute(argv[2]),
              std::filesystem::absolute(argv[3]));
  std::string pinning = PinToTwoCores();
  double begun = Now();

  Figure start{"start to the menu's first byte, median", "ms"};
  Figure memory{"private dirty memory at the menu", "kB", 0};
  Progress("start-up and memory");
  StartAndMemory(bench, rounds, start, memory);
  Figure echo1000{"echo with 1000 doors at once, median", "ms"};
  Progress("1000 doors echoing");
  EchoAtOnce(bench, 1000, rounds, echo1000);
  Figure echo200{"echo with 200 doors at once, median", "ms"};
  Progress("200 doors echoing");
  EchoAtOnce(bench, 200, rounds, echo200);
  Figure calls{"system calls before the first byte", "", 0};
  Figure perKey{"system calls per keystroke", "", 2};
  Progress("system calls, under ptrace");
  SystemCalls(bench, rounds, calls, perKey);
  std::vector<Figure> quit{
      {"quit (Q, Enter) to exit, its own pseudo-terminal (stdio)", "ms"},
      {"quit (Q, Enter) to exit, a socket (fd:3, a socketpair)", "ms"},
      {"quit (Q, Enter) to exit, a serial pair (TRESK_COM1 = a pty)", "ms"}};
  Progress("quit on three lines");
  Quit(bench, rounds, quit);
  Figure lag{
      "watcher lag over the caller's echo (tresk40: tresked --watch; "
      "floor: tmux attach)",
      "µs", 0};
  Progress("watcher lag");
  std::string watchDetails;
  WatcherLag(bench, rounds, lag, watchDetails);

  std::printf(
      "tresk40 beside the floor door, %s, %d rounds of alternating runs; "
      "each cell is the range of the rounds' medians, the ratio's the range "
      "of the rounds' ratios\n\n",
      pinning.c_str(), rounds);
  std::string table =
      "| figure | tresk40 | floor | ratio |\n|---|---|---|---|\n";
  for (const Figure* f : {&start, &echo1000, &echo200, &perKey, &calls, &memory,
                          &quit[0], &quit[1], &quit[2], &lag}) {
    table += Row(*f);
  }
  std::printf("%s\nKey to echo, the medians behind the watcher lag:\n%s",
              table.c_str(), watchDetails.c_str());
  std::printf("\nmeasured in %.0f s\n", Now() - begun);
  return 0;
}
