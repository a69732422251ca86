// The built programs in the waits that nothing on their own side ends: a
// lock another process holds, a connection that is never accepted. A
// signal, a hang-up or the time-out ends them; how long that took is
// measured (in the test's properties), not judged.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "formats/box_file.h"
#include "tests/support/loopback.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 15000;  // ms for what should come at once

using Steady = std::chrono::steady_clock;

int MillisecondsSince(Steady::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              Steady::now() - start)
                              .count());
}

// Polls `condition` until it holds or the patience is used up.
bool Eventually(const std::function<bool()>& condition) {
  Steady::time_point giveUp =
      Steady::now() + std::chrono::milliseconds(kPatience);
  while (!condition()) {
    if (Steady::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Another program's exclusive lock on `path`, held for as long as it lives.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { close(fd_); }

 private:
  int fd_;
};

class BoardWithABox : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
    dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
    BoxFile(PosixFileSystem(), dir.File("BOX.DAT"))
        .AppendBox(RentedBox("Jane", "Town", "Gold", "1234"));
  }
  TempDir dir;
};

TEST_F(BoardWithABox, TheDoorsWaitForBoxDatEndsOnASignalOrAHangUp) {
  struct Case {
    const char* what;
    std::function<void(Process&, Pty&)> end;
    bool lostCarrier;  // the exit is the lost carrier's
  } cases[] = {
      {"SIGTERM", [](Process& p, Pty&) { kill(p.pid(), SIGTERM); }, false},
      {"SIGHUP", [](Process& p, Pty&) { kill(p.pid(), SIGHUP); }, true},
      {"hang-up", [](Process&, Pty& line) { line.CloseMaster(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("door.log", "");
    Pty line;
    Process door({TRESK40_PATH}, dir.path(),
                 {{"TRESK_COM1", line.path()}, {"TRESK_CONSOLE", "none"}});
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found) << line.all();
    line.Write("S\r");
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found);
    HeldLock other(dir.File("BOX.DAT"));
    line.Write("S\r");
    // The list's screen goes out before the door waits for the lock.
    line.ReadUntil("\f", kPatience, &found);
    EXPECT_TRUE(found);
    Steady::time_point start = Steady::now();
    c.end(door, line);
    EXPECT_EQ(door.Wait(kPatience), 0);
    RecordProperty(std::string(c.what) + "_ms", MillisecondsSince(start));
    EXPECT_EQ(dir.Read("door.log").find(" *** Lost Carrier! ***") !=
                  std::string::npos,
              c.lostCarrier);
    EXPECT_FALSE(dir.Exists("door.err"));
  }
}

// True when process `pid` catches `signal` now (its SigCgt mask).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

TEST_F(BoardWithABox, TreskedsWaitForBoxDatEndsOnASignalWithStatusOne) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    HeldLock other(dir.File("BOX.DAT"));
    Process tresked({TRESKED_PATH, "LIST.TXT"}, dir.path(), {});
    // Caught only while it waits for the lock.
    EXPECT_TRUE(Eventually([&] { return Catches(tresked.pid(), signal); }));
    Steady::time_point start = Steady::now();
    kill(tresked.pid(), signal);
    EXPECT_EQ(tresked.Wait(kPatience), 1);
    RecordProperty("signal_" + std::to_string(signal) + "_ms",
                   MillisecondsSince(start));
    EXPECT_FALSE(dir.Exists("LIST.TXT"));
  }
}

// A port on loopback whose queue of connections is full and never taken:
// a further connection waits without an answer.
class FullListener {
 public:
  FullListener() {
    fd_ = ListenOnLoopback(0, port_);
    // Connections until one is no longer answered.
    for (int i = 0; i < 64; ++i) {
      int c = ConnectOnLoopback(port_, true);
      struct pollfd p = {c, POLLOUT, 0};
      int error = -1;
      socklen_t length = sizeof error;
      if (poll(&p, 1, 500) == 1) {
        getsockopt(c, SOL_SOCKET, SO_ERROR, &error, &length);
      }
      if (error != 0) {
        close(c);
        break;
      }
      queued_.push_back(c);
    }
  }
  ~FullListener() {
    for (int c : queued_) close(c);
    close(fd_);
  }

  std::string Line() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // True while a connection to the port waits for its answer.
  bool Unanswered() const {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char remote[16];
    std::snprintf(remote, sizeof remote, ":%04X", port_);
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, peer, state;
      fields >> slot >> local >> peer >> state;
      if (state == "02" && peer.size() > 5 &&
          peer.substr(peer.size() - 5) == remote) {
        return true;
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> queued_;
};

TEST_F(BoardWithABox, ConnectingToAPortThatNeverAnswersEnds) {
  struct Case {
    const char* what;
    const char* timeout;  // TRESK_CONNECT_TIMEOUT; "" unset
    bool terminate;       // SIGTERM once the door waits
    bool failed;          // the failure exit, door.err 68
  } cases[] = {
      {"time-out of 1 s", "1", false, true},
      {"SIGTERM", "", true, false},
      {"a setting that is no number", "soon", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.File("door.err"));
    FullListener host;
    ASSERT_FALSE(host.Unanswered());
    Steady::time_point start = Steady::now();
    Process door(
        {TRESK40_PATH, "--line", host.Line()}, dir.path(),
        {{"TRESK_CONSOLE", "none"}, {"TRESK_CONNECT_TIMEOUT", c.timeout}});
    if (c.terminate) {
      EXPECT_TRUE(Eventually([&] { return host.Unanswered(); }));
      start = Steady::now();
      kill(door.pid(), SIGTERM);
    }
    EXPECT_EQ(door.Wait(kPatience), 0);
    RecordProperty(std::string(c.what) + "_ms", MillisecondsSince(start));
    EXPECT_EQ(dir.Exists("door.err"), c.failed);
    if (c.failed) {
      EXPECT_NE(dir.Read("door.err").find(" * ERROR 68 "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tresk::testing
