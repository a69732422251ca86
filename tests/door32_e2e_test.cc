// The built door under hosts that write only DOOR32.SYS: a call over the
// socket the host hands it, and a call on standard input and output whose
// caller never gets the sysop's keys.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;

// A DOOR32.SYS of comm type `type` and handle `handle`, with CR LF.
std::string Door32Sys(const std::string& type, const std::string& handle) {
  return type + "\r\n" + handle +
         "\r\n38400\r\nHost BBS\r\n7\r\nJohn Smith\r\nJSmith\r\n10\r\n60\r\n"
         "1\r\n1\r\n";
}

// A node directory with the sample board's files and `door32` as its only
// drop file.
std::string Node(TempDir& dir, const std::string& door32) {
  dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
  dir.Write("DOOR32.SYS", door32);
  return dir.path();
}

// Reads `fd` until `needle` has arrived or the patience is gone.
std::string ReadUntil(int fd, const std::string& needle) {
  std::string got;
  for (int waited = 0;
       got.find(needle) == std::string::npos && waited < kPatience;
       waited += 50) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

class Door32Socket : public ::testing::TestWithParam<const char*> {};

// Comm type 2 (telnet, as Mystic and Synchronet write it) and comm type 0
// with the socket's descriptor (as WWIV writes it): the door plays over the
// socket, with the telnet commands the caller's client sends taken out.
TEST_P(Door32Socket, PlaysOverTheHostsSocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int doorEnd = fcntl(pair[0], F_DUPFD, 20);  // inherited by the door
  close(pair[0]);
  fcntl(pair[1], F_SETFD, FD_CLOEXEC);
  TempDir dir;
  std::string node = Node(dir, Door32Sys(GetParam(), std::to_string(doorEnd)));
  Process door({TRESK40_PATH}, node,
               {{"TRESK_DROPFILE", "relaxed"}, {"TRESK_CONSOLE", "none"}});
  close(doorEnd);

  std::string menu = ReadUntil(pair[1], "Your Whim ?");
  EXPECT_NE(menu.find("\x1b[1;37;40m"), std::string::npos) << "colour";
  EXPECT_NE(menu.find("Min Remaining"), std::string::npos);
  // IAC WILL ECHO, then Q, IAC NOP, Enter as telnet sends it (CR NUL).
  const std::string typed("\xff\xfb\x01Q\xff\xf1\r\0", 8);
  ASSERT_EQ(write(pair[1], typed.data(), typed.size()),
            static_cast<ssize_t>(typed.size()));
  std::string goodbye = ReadUntil(pair[1], "Returning to");
  EXPECT_NE(goodbye.find(" Now Returning to "), std::string::npos) << goodbye;
  EXPECT_EQ(door.Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.log").find("Normal door exit"), std::string::npos);
  EXPECT_NE(dir.Read("door.log").find("John Smith"), std::string::npos);
  close(pair[1]);
}

INSTANTIATE_TEST_SUITE_P(
    CommTypes, Door32Socket, ::testing::Values("2", "0"), [](const auto& info) {
      return std::string(info.param[0] == '2' ? "Telnet" : "LocalWithSocket");
    });

// Comm type 0 with no socket: the caller is on standard input and output,
// here a terminal the door does not lead. It is the caller's line, never
// the sysop's console: F10 and F3 typed there are the caller's bytes.
TEST(Door32Stdio, TheCallerGetsNoSysopKeys) {
  TempDir dir;
  std::string node = Node(dir, Door32Sys("0", "0"));
  dir.Write("shell.sh", "#!/bin/sh\ntouch \"$0.ran\"\n");
  std::filesystem::permissions(dir.File("shell.sh"),
                               std::filesystem::perms::owner_all);
  Pty caller;
  Process door({TRESK40_PATH}, node,
               {{"TRESK_DROPFILE", "relaxed"},
                {"TRESK_CONSOLE", ""},
                {"SHELL", dir.File("shell.sh")}},
               caller.slave());
  bool found = false;
  caller.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << caller.all();
  EXPECT_EQ(caller.all().find("F2=BBS"), std::string::npos)
      << "no status line on the caller's terminal";
  caller.Write("\x1b[21~\x1bOR\r");  // F10, F3 as an xterm sends them
  caller.ReadUntil("Your Whim ?", kPatience, &found);
  caller.Write("Q\r");
  caller.ReadUntil("Returning to", kPatience, &found);
  EXPECT_TRUE(found) << caller.all();
  EXPECT_EQ(door.Wait(kPatience), 0);
  EXPECT_FALSE(dir.Exists("shell.sh.ran"));
  EXPECT_EQ(dir.Read("LOCKOUT.LST"), "");
  EXPECT_FALSE(dir.Exists("lockout.log"));
  EXPECT_NE(dir.Read("door.log").find("Normal door exit"), std::string::npos);
}

// A handle the host did not hand the door is standard input and output,
// whatever the door itself has open under that number by the time it reads
// the drop file (its signal pipe, its watchers' socket...).
TEST(Door32Stdio, AHandleTheHostDidNotHandOverIsStandardInputAndOutput) {
  for (int handle = 3; handle <= 12; ++handle) {
    SCOPED_TRACE(handle);
    TempDir dir;
    std::string node = Node(dir, Door32Sys("2", std::to_string(handle)));
    Pty caller;
    Process door({TRESK40_PATH}, node,
                 {{"TRESK_DROPFILE", "relaxed"}, {"TRESK_CONSOLE", "none"}},
                 caller.slave());
    bool found = false;
    caller.ReadUntil("Your Whim ?", kPatience, &found);
    EXPECT_TRUE(found) << caller.all();
    caller.Write("Q\r");
    caller.ReadUntil("Returning to", kPatience, &found);
    EXPECT_EQ(door.Wait(kPatience), 0);
    EXPECT_EQ(dir.Read("door.log").find("Lost Carrier"), std::string::npos);
  }
}

}  // namespace
}  // namespace tresk::testing
