// The built door with the options a host fills in on its command line
// (--line, --dropfile), and the last screen of a call waited for until the
// far end has read it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/loopback.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once
constexpr char kGoodbye[] = ". . . .\r\n";

// The listening side of a host's socket mode, on a free port of loopback.
class Listener {
 public:
  Listener() { fd_ = ListenOnLoopback(1, port_); }
  ~Listener() {
    if (peer_ >= 0) close(peer_);
    if (fd_ >= 0) close(fd_);
  }

  std::string Line() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // Stops listening: a connection is then refused.
  void Stop() {
    close(fd_);
    fd_ = -1;
  }
  bool Accept() {
    struct pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, kPatience) != 1) return false;
    peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads until `needle` has come; false at the end of the stream or after
  // the patience.
  bool ReadUntil(const std::string& needle) {
    while (received_.find(needle) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  // True when the door closed its end.
  bool ReadToEnd() {
    while (ReadSome()) {
    }
    return ended_;
  }
  void Hangup() {
    close(peer_);
    peer_ = -1;
  }
  const std::string& received() const { return received_; }

 private:
  bool ReadSome() {
    struct pollfd p = {peer_, POLLIN, 0};
    if (poll(&p, 1, kPatience) != 1) return false;
    char chunk[4096];
    ssize_t n = recv(peer_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      ended_ = n == 0;
      return false;
    }
    received_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
  bool ended_ = false;
  std::string received_;
};

// True while the process has not exited (it is not reaped).
bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

class DoorOptionsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(
        TRESK_SOURCE_DIR "/sample/board", dir.path(),
        std::filesystem::copy_options::recursive |
            std::filesystem::copy_options::overwrite_existing);
    dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
  }

  std::unique_ptr<Process> Start(const std::vector<std::string>& args,
                                 std::map<std::string, std::string> env) {
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    env.emplace("TRESK_CONSOLE", "none");
    env.emplace("SHELL", "");
    return std::make_unique<Process>(argv, dir.path(), env);
  }

  std::string DoorLog() { return dir.Read("door.log"); }

  TempDir dir;
};

TEST_F(DoorOptionsEndToEnd, LineToAPortTheHostListensOn) {
  {
    Listener host;
    // The setting of COM1 names a device that is not there: --line wins.
    auto door =
        Start({"--line", host.Line()}, {{"TRESK_COM1", "/dev/no-such-port"}});
    ASSERT_TRUE(host.Accept());
    ASSERT_TRUE(host.ReadUntil("Your Whim ?")) << host.received();
    EXPECT_EQ(host.received()[0], '\f');
    host.Send("Q\r");
    EXPECT_TRUE(host.ReadUntil(kGoodbye));
    EXPECT_TRUE(host.ReadToEnd());
    EXPECT_EQ(door->Wait(kPatience), 0);
    EXPECT_NE(DoorLog().find(" * Normal door exit.......: "),
              std::string::npos);
  }
  {
    Listener host;
    auto door = Start({"--line=" + host.Line()}, {});
    ASSERT_TRUE(host.Accept());
    ASSERT_TRUE(host.ReadUntil("Your Whim ?"));
    host.Hangup();
    EXPECT_EQ(door->Wait(kPatience), 0);
    EXPECT_NE(DoorLog().find(" *** Lost Carrier! ***....: "),
              std::string::npos);
  }
  {
    Listener host;
    std::string line = host.Line();
    host.Stop();
    auto door = Start({"--line", line}, {});
    EXPECT_EQ(door->Wait(kPatience), 0);
    EXPECT_NE(dir.Read("door.err").find(" * ERROR 68 "), std::string::npos);
  }
}

TEST_F(DoorOptionsEndToEnd, LastScreenWaitsForTheReaderOfTheTerminal) {
  {
    Pty line;
    auto door = Start({}, {{"TRESK_COM1", line.path()}});
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found);
    line.Write("Q\r");
    // The reader stops reading as the door says goodbye: the door stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(StillRunning(door->pid()));
    line.ReadUntil(kGoodbye, kPatience, &found);
    EXPECT_TRUE(found);
    // Read, so the door goes at once, well inside its two seconds.
    EXPECT_EQ(door->Wait(700), 0);
  }
  {
    Pty line;
    auto door = Start({}, {{"TRESK_COM1", line.path()}});
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    ASSERT_TRUE(found);
    line.Write("Q\r");
    // A reader that never reads again holds the door two seconds at most.
    EXPECT_EQ(door->Wait(kPatience), 0);
    EXPECT_NE(line.Drain(100).find(kGoodbye), std::string::npos);
  }
}

TEST_F(DoorOptionsEndToEnd, DropFileOnTheCommandLineServesEachNode) {
  std::filesystem::remove(dir.File("DOOR.SYS"));
  std::filesystem::create_directory(dir.File("node1"));
  std::filesystem::create_directory(dir.File("node2"));
  DropFile first;
  first.name = "Ann Node One";
  DropFile second;
  second.name = "Bob Node Two";
  dir.Write("node1/DOOR.SYS", DoorSysText(first));
  dir.Write("node2/door.sys", DoorSysText(second));
  Pty line1;
  Pty line2;
  // One as the file, one as its directory.
  auto door1 = Start({"--dropfile", dir.File("node1/DOOR.SYS")},
                     {{"TRESK_COM1", line1.path()}});
  auto door2 = Start({"--dropfile", "node2"}, {{"TRESK_COM1", line2.path()}});
  bool found = false;
  line1.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << line1.all();
  line2.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << line2.all();
  line1.Write("Q\r");
  line2.Write("Q\r");
  line1.ReadUntil(kGoodbye, kPatience, &found);
  line2.ReadUntil(kGoodbye, kPatience, &found);
  EXPECT_EQ(door1->Wait(kPatience), 0);
  EXPECT_EQ(door2->Wait(kPatience), 0);
  std::string log = DoorLog();
  EXPECT_NE(log.find("Ann Node One"), std::string::npos) << log;
  EXPECT_NE(log.find("Bob Node Two"), std::string::npos) << log;
  EXPECT_FALSE(dir.Exists("door.err"));
}

}  // namespace
}  // namespace tresk::testing
