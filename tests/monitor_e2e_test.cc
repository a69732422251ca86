// Watching a call: doors on caller pseudo-terminals, tresked --watch on
// another one, tresked --nodes, and the walls that keep other users out.

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/screen.h"
#include "platform/screen_renderer.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"
#include "tests/support/vt_terminal.h"
#include "watch/node_sockets.h"
#include "watch/protocol.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;
constexpr char kF2[] = "\x1bOQ";
constexpr char kF7[] = "\x1b[18~";
constexpr char kF10[] = "\x1b[21~";
// The prompt of a watcher's shell.
constexpr char kShellPrompt[] = "shell> ";
constexpr char kUp[] = "\x1b[A";

void Sized(Pty& pty, int rows, int columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(pty.master(), TIOCSWINSZ, &size);
}

// A Unix socket listening at `path` (or, with `connect`, connected to
// it), blocking; -1 when it cannot be.
int UnixSocketAt(const std::string& path, bool connect) {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto* a = reinterpret_cast<struct sockaddr*>(&address);
  bool ok = connect ? ::connect(fd, a, sizeof address) == 0
                    : bind(fd, a, sizeof address) == 0 && listen(fd, 8) == 0;
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

void Expect(Pty& pty, const std::string& text) {
  bool found = false;
  pty.ReadUntil(text, kPatience, &found);
  EXPECT_TRUE(found) << "never got: " << text;
}

// A process that serves a socket as a door would, or not: what a hostile
// user or a broken door puts in a runtime directory.
struct FakeDoorSetup {
  std::string dir;
  std::string name;         // "%p" stands for the fake's own process id
  uid_t uid = 0;            // listens as this user, having bound as root
  std::string claimedPid;   // the process id its status gives ("" its own)
  bool accepts = true;      // false: listens and never takes a connection
  bool shellStart = false;  // asks a watcher to run its shell on its key
  std::string nodeDir = "/fake";
  std::string caller = "Fake Caller";
  std::string line;  // the kind of line its status gives
};

class FakeDoor {
 public:
  explicit FakeDoor(FakeDoorSetup setup) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      Serve(setup, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    struct pollfd p = {ready[0], POLLIN, 0};
    EXPECT_TRUE(poll(&p, 1, kPatience) == 1 && read(ready[0], &byte, 1) == 1 &&
                byte == 'y')
        << "the fake door did not start";
    close(ready[0]);
    path_ = setup.dir + "/" + NameOf(setup.name, pid_);
  }
  ~FakeDoor() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  const std::string& path() const { return path_; }

 private:
  static std::string NameOf(std::string name, pid_t pid) {
    size_t at = name.find("%p");
    if (at != std::string::npos) name.replace(at, 2, std::to_string(pid));
    return name;
  }

  [[noreturn]] static void Serve(const FakeDoorSetup& setup, int ready) {
    std::string path = setup.dir + "/" + NameOf(setup.name, getpid());
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address),
             sizeof address) != 0)
      _exit(2);
    if (setup.uid != 0 && (setgid(setup.uid) != 0 || setuid(setup.uid) != 0))
      _exit(3);
    if (listen(fd, 8) != 0) _exit(4);
    if (write(ready, "y", 1) != 1) _exit(5);
    while (!setup.accepts) pause();
    for (;;) {
      int peer = accept(fd, nullptr, nullptr);
      if (peer < 0) continue;
      watch::MessageReader reader(watch::Reader::kDoor);
      std::optional<watch::Message> hello;
      char bytes[512];
      ssize_t n;
      while (!hello && (n = read(peer, bytes, sizeof bytes)) > 0) {
        reader.Feed(std::string_view(bytes, n));
        hello = reader.Next();
      }
      if (hello && watch::HelloMode(*hello) == watch::Mode::kStatus) {
        watch::CallStatus status;
        status.pid = setup.claimedPid.empty() ? std::to_string(getpid())
                                              : setup.claimedPid;
        status.nodeDir = setup.nodeDir;
        status.caller = setup.caller;
        status.lineKind = setup.line;
        status.where = "menu";
        std::string bytes = watch::EncodeStatus(status);
        (void)!write(peer, bytes.data(), bytes.size());
      } else if (hello) {
        Screen screen;
        screen.Write("FAKE DOOR");
        std::string bytes = watch::EncodeHello(watch::HelloMode(*hello)) +
                            watch::EncodePicture(FrameOf(screen));
        (void)!write(peer, bytes.data(), bytes.size());
        // Any message from the watcher (its first key) is answered with a
        // shell start, when it is to be.
        std::string start = watch::Encode(watch::Type::kShellStart);
        while ((n = read(peer, bytes.data(), 1)) > 0) {
          if (setup.shellStart) (void)!write(peer, start.data(), start.size());
        }
      }
      close(peer);
    }
  }

  pid_t pid_ = -1;
  std::string path_;
};

// A board of `nodes` node directories under one runtime directory.
class Watching : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = dir.File("run");
    mkdir(runtime.c_str(), 0700);
  }

  std::string Node(int n, std::string name = "") {
    std::string node = dir.File("node" + std::to_string(n));
    std::filesystem::create_directory(node);
    std::filesystem::copy(
        TRESK_SOURCE_DIR "/sample/board", node,
        std::filesystem::copy_options::recursive |
            std::filesystem::copy_options::overwrite_existing);
    DropFile drop;
    drop.name = name.empty() ? "Caller " + std::to_string(n) : name;
    dir.Write("node" + std::to_string(n) + "/DOOR.SYS", DoorSysText(drop));
    return node;
  }

  std::unique_ptr<Process> Door(Pty& line, const std::string& node,
                                const std::string& console = "none") {
    auto door = std::make_unique<Process>(
        std::vector<std::string>{TRESK40_PATH}, node,
        std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                           {"TRESK_CONSOLE", console},
                                           {"TRESK_RUNTIME_DIR", runtime}});
    Expect(line, "Your Whim ?");
    // Watching is offered once the first screen has gone out.
    EXPECT_TRUE(AwaitSocketOf(door->pid())) << "no socket for the door";
    return door;
  }

  // Until the door of process `pid` has its socket in `in`, at most
  // kPatience ms.
  bool AwaitSocketOf(pid_t pid) { return AwaitSocketOf(pid, runtime); }
  bool AwaitSocketOf(pid_t pid, const std::string& in) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
    while (SocketOf(pid, in).empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // tresked with its messages on the same terminal as its screen, its
  // controlling terminal as at a sysop's own.
  std::unique_ptr<Process> Tresked(Pty& pty, const std::string& args,
                                   const std::string& shell = "/bin/sh") {
    Sized(pty, 30, 100);
    return std::make_unique<Process>(
        std::vector<std::string>{
            "/bin/sh", "-c",
            std::string("exec ") + TRESKED_PATH + " " + args + " 2>&1"},
        dir.path(),
        std::map<std::string, std::string>{{"TRESK_RUNTIME_DIR", runtime},
                                           {"SHELL", shell},
                                           {"PS1", kShellPrompt}},
        pty.slave(), true);
  }

  // tresked --nodes; what it says on standard error goes to `errors`.
  std::string Nodes(const std::string& args = "--tab",
                    std::string* errors = nullptr) {
    std::string out = dir.File("nodes.txt");
    std::string command = std::string("TRESK_RUNTIME_DIR=") + runtime + " " +
                          TRESKED_PATH + " --nodes " + args + " >" + out +
                          " 2>" + dir.File("nodes.err");
    EXPECT_EQ(std::system(command.c_str()), 0);
    if (errors != nullptr) *errors = dir.Read("nodes.err");
    return dir.Read("nodes.txt");
  }

  // tresked with `args` and no terminal: its exit status, and what it
  // said on standard error in `errors`.
  int TreskedAlone(const std::string& args, std::string& errors) {
    std::string command = std::string("TRESK_RUNTIME_DIR=") + runtime + " " +
                          TRESKED_PATH + " " + args +
                          " </dev/null >/dev/null 2>" + dir.File("tresked.err");
    int status = std::system(command.c_str());
    errors = dir.Read("tresked.err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The socket of the door of process `pid` in the runtime directory, or
  // "" when it has none.
  std::string SocketOf(pid_t pid) { return SocketOf(pid, runtime); }
  std::string SocketOf(pid_t pid, const std::string& in) {
    std::string prefix = std::to_string(pid) + ".";
    std::error_code absent;
    for (const auto& entry : std::filesystem::directory_iterator(in, absent)) {
      std::string name = entry.path().filename();
      if (name.rfind(prefix, 0) == 0 && name.ends_with(".sock"))
        return entry.path();
    }
    return "";
  }

  TempDir dir;
  std::string runtime;
};

TEST_F(Watching, AttachMidCallSeesTheWholeScreenAndSteersIt) {
  Pty line, watcher;
  auto door = Door(line, Node(1));
  auto watch = Tresked(watcher, "--watch");
  Expect(watcher, "Ctrl-] detaches");
  std::string screen = watcher.all();
  EXPECT_NE(screen.find("Your Whim ?"), std::string::npos);
  EXPECT_NE(screen.find("Caller 1"), std::string::npos);        // row 24
  EXPECT_NE(screen.find("Time Remining:"), std::string::npos);  // row 1

  // The time keys, then a chat typed at the watcher.
  watcher.Write(kUp);
  watcher.Write(kF7);
  Expect(line, "CHAT now active...");
  Expect(watcher, "Chat now active!");
  watcher.Write("yo");
  Expect(line, "\x1b[1;37;40my\x1b[1;37;40mo");
  line.Write("hi");
  Expect(watcher, "hi");
  watcher.Write("\x1b");
  Expect(line, "End CHAT Mode");

  // F10: the watcher's own shell on its terminal, under the banner.
  watcher.Write(kF10);
  Expect(line, "Sysop has dropped to DOS.  Please wait...");
  Expect(watcher, "Type");
  // Typed only once the shell reads: before, the keys are the door's.
  Expect(watcher, kShellPrompt);
  watcher.Write("echo shell-of-$((6*7))\n");
  Expect(watcher, "shell-of-42");
  {
    // As on the console: the banner on row 2, and the shell starts on row 3
    // under it (where what was typed at it first shows).
    VtTerminal screen;
    screen.Feed(watcher.all());
    EXPECT_EQ(screen.RowOf("Type EXIT to return"), 2);
    EXPECT_EQ(screen.RowOf("echo shell-of-"), 3);
  }
  watcher.Write("exit\n");
  Expect(line, "Sysop has returned from DOS.  Press ENTER to Continue...");

  // The caller's end is the watcher's: told how, exit 0.
  line.Write("Q\r");
  Expect(watcher, "the call has ended: the caller returned to the board");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_EQ(SocketOf(door->pid()), "");
  EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "its lock went too";
}

TEST_F(Watching, DetachLeavesTheCallAndTheTerminalAsTheyWere) {
  Pty line, watcher;
  auto door = Door(line, Node(1));
  struct termios before = watcher.Settings();
  auto watch = Tresked(watcher, "--watch");
  Expect(watcher, "Ctrl-] detaches");
  watcher.Write("\x1d");
  Expect(watcher, "detached; the call goes on");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  struct termios after = watcher.Settings();
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);

  // Attached again, it steers again: the first steering watcher has gone.
  Pty again;
  auto second = Tresked(again, "--watch");
  Expect(again, "Ctrl-] detaches");
  again.Write(kF7);
  Expect(line, "CHAT now active...");
  again.Write("\x1d");
  EXPECT_EQ(second->Wait(kPatience), 0);
}

TEST_F(Watching, OneSteersOthersOnlyWatch) {
  Pty line, first, second, third;
  auto door = Door(line, Node(1));
  auto steering = Tresked(first, "--watch");
  Expect(first, "Ctrl-] detaches");

  auto refused = Tresked(second, "--watch");
  Expect(second, "another sysop is steering this call");
  EXPECT_EQ(refused->Wait(kPatience), 1);

  auto readOnly = Tresked(third, "--read-only --watch");
  Expect(third, "read-only.  Ctrl-] detaches");
  third.Write(kF7);  // sent nowhere
  EXPECT_NE(Nodes().find("steered+1 read-only"), std::string::npos);
  line.Write("I\r");
  Expect(third, "This is a simple game");
  EXPECT_EQ(line.all().find("CHAT now active"), std::string::npos);
}

TEST_F(Watching, AWatcherKilledInAChatOrAShellLeavesTheDoorSound) {
  Pty line, watcher;
  auto door = Door(line, Node(1));
  {
    auto watch = Tresked(watcher, "--watch");
    Expect(watcher, "Ctrl-] detaches");
    watcher.Write(kF7);
    Expect(line, "CHAT now active...");
    kill(watch->pid(), SIGKILL);
    // The chat ends as its own end key ends it.
    Expect(line, "End CHAT Mode");
  }
  Pty shellPty;
  {
    // A shell that tells its process id.
    dir.Write("shell.sh", "#!/bin/sh\necho $$ >" + dir.File("shell.pid") +
                              "\nexec /bin/sh\n");
    chmod(dir.File("shell.sh").c_str(), 0755);
    auto watch = Tresked(shellPty, "--watch", dir.File("shell.sh"));
    Expect(shellPty, "Ctrl-] detaches");
    shellPty.Write(kF10);
    Expect(line, "Sysop has dropped to DOS.  Please wait...");
    Expect(shellPty, "Type");
    for (int i = 0; i < 100 && !dir.Exists("shell.pid"); ++i) usleep(20000);
    pid_t shell = std::atoi(dir.Read("shell.pid").c_str());
    ASSERT_GT(shell, 0);
    kill(watch->pid(), SIGKILL);
    Expect(line, "Sysop has returned from DOS.");
    // The watcher's shell goes with it, not left behind on its terminal.
    auto gone = [shell] {
      std::ifstream stat("/proc/" + std::to_string(shell) + "/stat");
      std::string pid, name, state;
      return !(stat >> pid >> name >> state) || state == "Z";
    };
    for (int i = 0; i < 150 && !gone(); ++i) usleep(20000);
    EXPECT_TRUE(gone());
  }
  line.Write("\rQ\r");
  Expect(line, "Now Returning to");
  EXPECT_EQ(door->Wait(kPatience), 0);
}

// The same caller script, with and without a watcher: the same bytes.
TEST_F(Watching, TheCallerGetsTheSameBytesWatchedOrNot) {
  auto play = [&](bool watched) {
    Pty line, watcher;
    std::string node = Node(watched ? 2 : 1, "Same Caller");
    auto door = Door(line, node);
    std::unique_ptr<Process> watch;
    if (watched) {
      watch = Tresked(watcher, "--read-only --watch");
      Expect(watcher, "Ctrl-] detaches");
    }
    for (const char* answer : {"I\r", "\r", "\r", "\r", "G\r", "\r", "Q\r"}) {
      line.Write(answer);
      line.ReadUntilQuiet(300);
    }
    line.ReadUntilQuiet(500);
    door->Wait(kPatience);
    // The minutes left may tick between the runs; nothing else may differ.
    std::string bytes = line.all();
    std::erase_if(bytes, [](char c) { return c >= '0' && c <= '9'; });
    return bytes;
  };
  std::string alone = play(false);
  std::string watched = play(true);
  EXPECT_GT(alone.size(), 1000u);
  auto [a, b] =
      std::mismatch(alone.begin(), alone.end(), watched.begin(), watched.end());
  EXPECT_TRUE(a == alone.end() && b == watched.end())
      << "first difference at byte " << (a - alone.begin());
}

TEST_F(Watching, NodesListsEveryCallAndCleansAfterAKilledDoor) {
  EXPECT_EQ(Nodes(),
            "PID\tNODE\tDROP "
            "FILE\tCALLER\tLOCATION\tLEFT\tWHERE\tTIME\tLINE\tWATCHED\n");
  Pty a, b, c;
  auto one = Door(a, Node(1));
  auto two = Door(b, Node(2));
  auto three = Door(c, Node(3));
  std::string listed = Nodes();
  for (const char* caller : {"Caller 1", "Caller 2", "Caller 3"}) {
    EXPECT_NE(listed.find(caller), std::string::npos) << listed;
  }
  EXPECT_NE(listed.find("\tmenu\t"), std::string::npos);
  // Caller 1 goes into the box section.
  a.Write("S\r");
  Expect(a, "Safety Deposit Box List");
  listed = Nodes();
  size_t row = listed.find("Caller 1");
  ASSERT_NE(row, std::string::npos) << listed;
  std::string line = listed.substr(row, listed.find('\n', row) - row);
  EXPECT_NE(line.find("\tboxes\t"), std::string::npos) << line;
  kill(two->pid(), SIGKILL);
  two->Wait(kPatience);
  std::string stale = SocketOf(two->pid());
  ASSERT_NE(stale, "");
  listed = Nodes();
  EXPECT_EQ(listed.find("Caller 2"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Long node directories and names: the table fits an 80-column terminal,
// each path keeping its end; --wide and --tab keep every field whole.
TEST_F(Watching, NodesFitsEightyColumnsAndWideKeepsEveryField) {
  const std::string deep = "/srv/bbs/" + std::string(60, 'd') + "/nodes/node";
  const std::string name(40, 'N');
  FakeDoor one({.dir = runtime,
                .name = "%p.sock",
                .nodeDir = deep + "1",
                .caller = name,
                .line = "serial /dev/ttyS0"});
  FakeDoor two({.dir = runtime,
                .name = "%p.sock",
                .nodeDir = deep + "12",
                .caller = "Sam",
                .line = "terminal /dev/pts/77"});
  std::vector<std::string> fitted = LinesOf(Nodes(""));
  ASSERT_EQ(fitted.size(), 3u);
  for (const std::string& line : fitted) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  std::string table = Nodes("");
  for (const char* shown :
       {"/node1 ", "/node12 ", "Sam", "serial", "terminal", " menu "}) {
    EXPECT_NE(table.find(shown), std::string::npos) << shown << "\n" << table;
  }
  EXPECT_EQ(table.find("/dev/"), std::string::npos) << table;
  EXPECT_NE(table.find(name.substr(0, 5)), std::string::npos) << table;
  EXPECT_EQ(table.find(name), std::string::npos) << table;
  for (const char* args : {"--wide", "--tab"}) {
    std::string full = Nodes(args);
    for (const std::string& whole :
         {deep + "1", deep + "12", name, std::string("serial /dev/ttyS0")}) {
      EXPECT_NE(full.find(whole), std::string::npos) << args << "\n" << full;
    }
    EXPECT_NE(full.find("WATCHED"), std::string::npos) << full;
  }
  std::vector<std::string> wide = LinesOf(Nodes("--wide"));
  ASSERT_EQ(wide.size(), 3u);
  // The columns stand where the widest field of each puts them.
  EXPECT_EQ(wide[1].find(deep), wide[0].find("NODE")) << wide[1];
  EXPECT_EQ(wide[2].find(deep), wide[0].find("NODE")) << wide[2];
}

// A bare --watch with several calls asks on a terminal which one, again
// after an answer that names none; Enter alone watches none. Without a
// terminal it lists them and ends.
TEST_F(Watching, ABareWatchOfSeveralCallsAsksWhichOnATerminal) {
  FakeDoor one({.dir = runtime, .name = "%p.sock", .caller = "First"});
  FakeDoor two({.dir = runtime, .name = "%p.sock", .caller = "Second"});
  std::string later =
      std::to_string(std::max(one.pid(), two.pid()));  // listed second
  Pty watcher;
  auto watch = Tresked(watcher, "--watch --read-only");
  Expect(watcher, "Watch which call (1-2, Enter for none)? ");
  EXPECT_NE(watcher.all().find("2  " + later), std::string::npos)
      << watcher.all();
  watcher.Write("3\r");
  Expect(watcher, "no call is numbered 3\r\nWatch which call");
  watcher.Write("2\r");
  Expect(watcher, "watching the call of process " + later);
  watcher.Write("\x1d");
  EXPECT_EQ(watch->Wait(kPatience), 0);

  Pty declining;
  auto none = Tresked(declining, "--watch");
  Expect(declining, "Watch which call");
  declining.Write("\r");
  Expect(declining, "no call chosen; none is watched");
  EXPECT_EQ(none->Wait(kPatience), 1);

  std::string errors;
  EXPECT_EQ(TreskedAlone("--watch", errors), 1);
  EXPECT_NE(errors.find("2 calls in progress; name one by its process id:"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("Watch which"), std::string::npos) << errors;
}

// A door whose node's tresk40.ini gives its runtime directory is found,
// with no TRESK_RUNTIME_DIR of tresked's own, by --nodes run in that node
// directory and by --watch naming the node or its drop file.
TEST_F(Watching, ADoorSetUpByItsSettingsFileIsFoundFromItsNode) {
  std::string node = Node(1, "Settings Sam");
  std::string own = dir.File("own");
  dir.Write("node1/Tresk40.INI", "# set up by the sysop\r\nTRESK_RUNTIME_DIR=" +
                                     own + "\r\nTRESK_CONSOLE=none\r\n");
  Pty line;
  Process door({TRESK40_PATH}, node,
               {{"TRESK_COM1", line.path()},
                {"TRESK_RUNTIME_DIR", ""},
                {"TRESK_CONSOLE", ""}});
  Expect(line, "Your Whim ?");
  ASSERT_TRUE(AwaitSocketOf(door.pid(), own));
  std::string command = "cd " + node + " && env -u TRESK_RUNTIME_DIR " +
                        TRESKED_PATH + " --nodes --tab >" +
                        dir.File("nodes.txt");
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(dir.Read("nodes.txt").find("\tSettings Sam\t"), std::string::npos)
      << dir.Read("nodes.txt");
  for (const std::string& target : {node, node + "/DOOR.SYS"}) {
    Pty watcher;
    Sized(watcher, 30, 100);
    Process watch({"/bin/sh", "-c",
                   std::string("exec ") + TRESKED_PATH +
                       " --watch --read-only " + target + " 2>&1"},
                  dir.path(), {{"TRESK_RUNTIME_DIR", ""}}, watcher.slave());
    Expect(watcher,
           "watching the call of process " + std::to_string(door.pid()));
    watcher.Write("\x1d");
    EXPECT_EQ(watch.Wait(kPatience), 0) << target;
  }
  line.Write("Q\r");
  EXPECT_EQ(door.Wait(kPatience), 0);
}

TEST_F(Watching, ASysopsShellOnTheConsoleLeavesTheCallWatchable) {
  Pty line, console, watcher;
  Sized(console, 25, 80);
  auto door = std::make_unique<Process>(
      std::vector<std::string>{TRESK40_PATH}, Node(1),
      std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                         {"TRESK_CONSOLE", console.path()},
                                         {"TRESK_RUNTIME_DIR", runtime},
                                         {"SHELL", "/bin/sh"}});
  Expect(line, "Your Whim ?");
  console.Write(kF10);
  Expect(line, "Sysop has dropped to DOS.  Please wait...");
  console.Write("echo in-the-$((6*7))-shell\n");
  Expect(console, "in-the-42-shell");
  // While the shell runs, the door still answers its watchers.
  EXPECT_NE(Nodes().find("\tshell\t"), std::string::npos);
  auto watch = Tresked(watcher, "--watch --read-only");
  Expect(watcher, "Type");
  console.Write("exit\n");
  Expect(line, "Sysop has returned from DOS.  Press ENTER to Continue...");
  console.Write(kF2);
  Expect(watcher, "the call has ended: the sysop sent the caller back (F2)");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  EXPECT_EQ(door->Wait(kPatience), 0);
}

// One game directory, two calls with their own drop files (--dropfile):
// each is listed with the drop file and the line it has, and a watcher
// picks one by its drop file or the directory holding it.
TEST_F(Watching, CallsSharingAGameDirectoryAreToldApartByTheirDropFiles) {
  std::string game = Node(1);
  std::filesystem::remove(game + "/DOOR.SYS");
  for (int n : {1, 2}) {
    std::string drops = dir.File("drop" + std::to_string(n));
    std::filesystem::create_directory(drops);
    DropFile drop;
    drop.name = "Sharer " + std::to_string(n);
    dir.Write("drop" + std::to_string(n) + "/DOOR.SYS", DoorSysText(drop));
  }
  Pty a, b, watcher;
  auto start = [&](Pty& line, const std::string& drops) {
    return std::make_unique<Process>(
        std::vector<std::string>{TRESK40_PATH, "--dropfile", drops, "--line",
                                 line.path()},
        game,
        std::map<std::string, std::string>{{"TRESK_CONSOLE", "none"},
                                           {"TRESK_RUNTIME_DIR", runtime}});
  };
  auto one = start(a, dir.File("drop1"));
  auto two = start(b, dir.File("drop2") + "/DOOR.SYS");
  Expect(a, "Your Whim ?");
  Expect(b, "Your Whim ?");
  std::string listed = Nodes();
  EXPECT_NE(listed.find(dir.File("drop1") + "/DOOR.SYS\tSharer 1"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find(dir.File("drop2") + "/DOOR.SYS\tSharer 2"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("\tterminal " + a.path()), std::string::npos) << listed;
  // The game directory serves both: naming it is ambiguous.
  auto ambiguous = Tresked(watcher, "--watch " + game);
  EXPECT_EQ(ambiguous->Wait(kPatience), 1);
  auto watch = Tresked(watcher, "--watch --read-only " + dir.File("drop2"));
  Expect(watcher, "Sharer 2");
  b.Write("Q\r");
  Expect(watcher, "the call has ended");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  a.Write("Q\r");
  EXPECT_EQ(one->Wait(kPatience), 0);
  EXPECT_EQ(two->Wait(kPatience), 0);
}

TEST_F(Watching, ADoorThatDoesNotAnswerIsListedWithinASecond) {
  // A socket that someone listens on and never answers.
  int fd =
      UnixSocketAt(runtime + "/" + std::to_string(getpid()) + ".sock", false);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  std::string listed = Nodes();
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(1800));
  EXPECT_NE(listed.find("not answering"), std::string::npos);
  close(fd);
}

TEST_F(Watching, ARuntimeDirectoryOpenToOthersIsRefusedAndTheCallPlays) {
  chmod(runtime.c_str(), 0755);
  Pty line;
  std::string errors = dir.File("errors.txt");
  auto door = std::make_unique<Process>(
      std::vector<std::string>{
          "/bin/sh", "-c",
          std::string("exec ") + TRESK40_PATH + " 2>" + errors},
      Node(1),
      std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                         {"TRESK_CONSOLE", "none"},
                                         {"TRESK_RUNTIME_DIR", runtime}});
  Expect(line, "Your Whim ?");
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
  line.Write("Q\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("errors.txt").find("the call cannot be watched"),
            std::string::npos)
      << dir.Read("errors.txt");
}

// When standard error is the caller's line (a host's terminal), what the
// door would say there goes nowhere: not a byte of it reaches the caller.
TEST_F(Watching, NothingForTheSysopReachesACallerOnStandardError) {
  chmod(runtime.c_str(), 0755);
  Pty caller;
  auto door = std::make_unique<Process>(
      std::vector<std::string>{"/bin/sh", "-c",
                               std::string("exec ") + TRESK40_PATH + " 2>&1"},
      Node(1),
      std::map<std::string, std::string>{{"TRESK_COM1", "stdio"},
                                         {"TRESK_CONSOLE", "/nonexistent"},
                                         {"TRESK_RUNTIME_DIR", runtime}},
      caller.slave());
  Expect(caller, "Your Whim ?");
  caller.Write("Q\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
  caller.Drain(200);
  EXPECT_EQ(caller.all().find("tresk40:"), std::string::npos) << caller.all();
}

TEST_F(Watching, APeerOfAnotherUserIsClosedBeforeAByte) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  Pty line;
  auto door = Door(line, Node(1));
  // The second wall alone: the socket itself is made reachable.
  chmod(dir.path().c_str(), 0711);
  chmod(runtime.c_str(), 0711);
  std::string path = SocketOf(door->pid());
  chmod(path.c_str(), 0777);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = UnixSocketAt(path, true);
    if (fd < 0) _exit(3);
    std::string hello = "\x01\x00\x06\x00TRSK\x01\x01";
    send(fd, hello.data(), 10, MSG_NOSIGNAL);
    char byte;
    struct pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, 2000);
    // Closed with nothing sent: an end of file, or a reset for the hello
    // it never read.
    ssize_t n = recv(fd, &byte, 1, 0);
    _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  line.Write("Q\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
}

// A door sweeps when its call has ended, not at its start: the socket and
// lock of a killed door go when the next call ends.
TEST_F(Watching, AKilledDoorsSocketGoesWhenAnotherCallEnds) {
  Pty a, b;
  auto one = Door(a, Node(1));
  auto two = Door(b, Node(2));
  kill(two->pid(), SIGKILL);
  two->Wait(kPatience);
  ASSERT_NE(SocketOf(two->pid()), "");
  a.Write("Q\r");
  EXPECT_EQ(one->Wait(kPatience), 0);
  EXPECT_TRUE(std::filesystem::is_empty(runtime));
}

// Another user serves a socket in a directory held to root: root's
// tresked neither lists it nor sends it a byte, and leaves it where it is.
TEST_F(Watching, AServerOfAnotherUserIsSkippedWithANote) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another user";
  FakeDoor fake(
      {.dir = runtime, .name = "1.sock", .uid = 65534, .claimedPid = "1"});
  std::string errors;
  EXPECT_EQ(Nodes("--tab", &errors).find("Fake Caller"), std::string::npos);
  EXPECT_NE(errors.find("1.sock: served by user 65534, not 0; skipped"),
            std::string::npos)
      << errors;
  EXPECT_EQ(TreskedAlone("--watch", errors), 1);
  EXPECT_NE(errors.find("no call to watch"), std::string::npos) << errors;
  EXPECT_TRUE(std::filesystem::exists(fake.path()));
}

// A socket named after a real door's process id, or a status that claims
// it, is not that door: --watch PID finds the one real call.
TEST_F(Watching, ASpoofedProcessIdIsNotTheDoorsCall) {
  Pty line, watcher;
  auto door = Door(line, Node(1));
  std::string real = std::to_string(door->pid());
  FakeDoor named({.dir = runtime, .name = real + ".sock"});
  FakeDoor claiming({.dir = runtime, .name = "%p.sock", .claimedPid = real});
  std::string errors;
  std::string listed = Nodes("--tab", &errors);
  EXPECT_NE(errors.find(real + ".sock: served by process " +
                        std::to_string(named.pid()) + ", not " + real),
            std::string::npos)
      << errors;
  // The one that claims the id is listed under its own.
  EXPECT_NE(listed.find(std::to_string(claiming.pid()) + "\t/fake"),
            std::string::npos)
      << listed;
  auto watch = Tresked(watcher, "--watch --read-only " + real);
  Expect(watcher, "Ctrl-] detaches");
  EXPECT_NE(watcher.all().find("Caller 1"), std::string::npos);
  watcher.Write("\x1d");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  EXPECT_TRUE(std::filesystem::exists(named.path()));
}

TEST_F(Watching, AShellStartThatF10HereDidNotAskForEndsTheWatch) {
  FakeDoor fake({.dir = runtime, .name = "%p.sock", .shellStart = true});
  dir.Write("shell.sh", "#!/bin/sh\ntouch " + dir.File("shell.ran") + "\n");
  chmod(dir.File("shell.sh").c_str(), 0755);
  Pty watcher;
  auto watch = Tresked(watcher, "--watch", dir.File("shell.sh"));
  Expect(watcher, "FAKE DOOR");
  watcher.Write("a");
  Expect(watcher, "asked to start a shell that F10 here did not ask for");
  EXPECT_EQ(watch->Wait(kPatience), 1);
  EXPECT_FALSE(dir.Exists("shell.ran"));
}

TEST_F(Watching, WatchingADoorThatDoesNotAnswerSaysSo) {
  FakeDoor fake({.dir = runtime, .name = "%p.sock", .accepts = false});
  std::string pid = std::to_string(fake.pid());
  std::string errors;
  EXPECT_EQ(TreskedAlone("--watch " + pid, errors), 1);
  EXPECT_NE(errors.find("the call at " + pid + " does not answer"),
            std::string::npos)
      << errors;
  EXPECT_EQ(TreskedAlone("--watch", errors), 1);
  EXPECT_NE(errors.find("the call at " + pid + " does not answer"),
            std::string::npos)
      << errors;
}

// A socket whose door is between bind and listen refuses connections; it
// is no stale socket.
TEST_F(Watching, ASocketNotYetListeningIsLeftAlone) {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::string path = runtime + "/" + std::to_string(getpid()) + ".sock";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(
      bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address),
      0);
  Nodes();
  EXPECT_TRUE(std::filesystem::exists(path));
  close(fd);
}

// Containers that share the runtime directory and not the PID namespace:
// a door in the other one leaves this one's socket, and is found by the
// process id it has here.
TEST_F(Watching, ADoorInAnotherPidNamespaceLeavesALiveDoorsSocket) {
  if (geteuid() != 0 ||
      std::system("/usr/bin/unshare -p --fork true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and a PID namespace of its own (unshare -p)";
  Pty a, b, watcher;
  auto one = Door(a, Node(1));
  std::string socket = SocketOf(one->pid());
  ASSERT_NE(socket, "");
  auto two = std::make_unique<Process>(
      std::vector<std::string>{"/usr/bin/unshare", "-p", "--fork",
                               TRESK40_PATH},
      Node(2),
      std::map<std::string, std::string>{{"TRESK_COM1", b.path()},
                                         {"TRESK_CONSOLE", "none"},
                                         {"TRESK_RUNTIME_DIR", runtime}});
  Expect(b, "Your Whim ?");
  std::string listed = Nodes();
  size_t row = listed.find("Caller 2");
  ASSERT_NE(row, std::string::npos) << listed;
  size_t start = listed.rfind('\n', row) + 1;
  std::string pid = listed.substr(start, listed.find('\t', start) - start);
  EXPECT_NE(pid, "1") << "listed by its id in its own namespace";
  EXPECT_EQ(kill(std::atoi(pid.c_str()), 0), 0) << pid;
  auto watch = Tresked(watcher, "--watch --read-only " + pid);
  Expect(watcher, "Caller 2");
  watcher.Write("\x1d");
  EXPECT_EQ(watch->Wait(kPatience), 0);
  b.Write("Q\r");
  EXPECT_EQ(two->Wait(kPatience), 0);
  EXPECT_TRUE(std::filesystem::exists(socket));
  EXPECT_NE(Nodes().find("Caller 1"), std::string::npos);
  a.Write("Q\r");
  EXPECT_EQ(one->Wait(kPatience), 0);
}

// A steering watcher that sends Up as fast as its socket takes it: the
// caller's keystroke is still echoed while the flood goes on.
TEST_F(Watching, AFloodOfKeysFromTheSteeringWatcherLeavesTheCallerServed) {
  Pty line;
  auto door = Door(line, Node(1));
  int fd = UnixSocketAt(SocketOf(door->pid()), true);
  ASSERT_GE(fd, 0);
  std::string hello = watch::EncodeHello(watch::Mode::kSteer);
  ASSERT_EQ(write(fd, hello.data(), hello.size()),
            static_cast<ssize_t>(hello.size()));
  // A deep socket and large sends: the door never finds it empty.
  int deep = 16 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &deep, sizeof deep);
  std::string flood;
  for (int i = 0; i < 1 << 16; ++i)
    flood += watch::EncodeKey(Key{0, scan::kUp});
  std::atomic<long> sent{0};
  std::atomic<bool> stop{false};
  std::thread flooder([&] {
    while (!stop) {
      ssize_t n = send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
  });
  // Until the socket is full: the door has more keys than it takes.
  for (int i = 0; i < 200 && sent < 1 << 16; ++i) usleep(10000);
  line.Write("x");
  bool echoed = false;
  line.ReadUntil("x", kPatience, &echoed);
  // What the door had not yet read of the keys when the echo came.
  int unread = 0;
  ioctl(fd, SIOCOUTQ, &unread);
  stop = true;
  shutdown(fd, SHUT_RDWR);
  flooder.join();
  close(fd);
  EXPECT_TRUE(echoed) << "the caller's echo was held by the watcher's keys";
  EXPECT_GT(unread, 0) << "the echo came between the watcher's keys";
  ::testing::Test::RecordProperty("flood_bytes_unread_at_echo", unread);
  line.Write("\bQ\r");
  EXPECT_EQ(door->Wait(kPatience), 0);
}

}  // namespace
}  // namespace tresk::testing
