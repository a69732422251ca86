// The built door's reason line when a call fails before its line is known
// (the drop file cannot be read): a stream that standard error shares with
// standard input or output may be the caller's, and the reason is held
// back; door.err has its entry and tresk40 --check shows the reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once

// Reads `fd` until the other end is closed, or the patience ends.
std::string ReadToEnd(int fd) {
  std::string read;
  char buffer[4096];
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, kPatience) == 1) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    read.append(buffer, static_cast<size_t>(n));
  }
  return read;
}

// The door in `dir` with `args`, in a session of its own with no terminal,
// on standard input `in`, output `out` and error `err`; returns its status.
int RunDoorOn(const TempDir& dir, const std::vector<std::string>& args, int in,
              int out, int err) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<std::string> argv{TRESK40_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    RunInChild(
        argv, dir.path(),
        {{"TRESK_COM1", ""}, {"TRESK_CONSOLE", ""}, {"TRESK_DROPFILE", ""}});
  }
  return WaitForChild(pid, 3 * kPatience, false);
}

class ReasonLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board");
    dir.Write("DOOR.SYS", DoorSysText(DropFile{}, 10));  // too short
  }
  TempDir dir;
};

TEST_F(ReasonLine, AStreamSharedWithTheCallersIsNeverTold) {
  struct Case {
    const char* what;
    bool socket;    // one socket for all three, else a pipe each way
    bool errorOwn;  // standard error a pipe of its own, the host's log
  } cases[] = {
      {"pipes, errors with the output", false, false},
      {"one socket", true, false},
      {"one socket, errors to a log", true, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.File("door.err"));
    // The door's ends and the host's: one socket, or a pipe each way.
    int doorIn, doorOut, hostReads, hostWrites, log[2];
    if (c.socket) {
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
      doorIn = pair[1];
      doorOut = dup(pair[1]);
      hostReads = pair[0];
      hostWrites = dup(pair[0]);
    } else {
      int in[2], out[2];
      ASSERT_EQ(pipe(in), 0);
      ASSERT_EQ(pipe(out), 0);
      doorIn = in[0];
      hostWrites = in[1];
      doorOut = out[1];
      hostReads = out[0];
    }
    ASSERT_EQ(pipe(log), 0);
    int status =
        RunDoorOn(dir, {}, doorIn, doorOut, c.errorOwn ? log[1] : doorOut);
    for (int fd : {doorIn, doorOut, log[1]}) close(fd);
    std::string callers = ReadToEnd(hostReads);
    std::string logged = ReadToEnd(log[0]);
    for (int fd : {hostReads, hostWrites, log[0]}) close(fd);
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(callers.find("tresk40"), std::string::npos)
        << c.what << ": " << callers;
    EXPECT_EQ(logged.find("DOOR.SYS") != std::string::npos, c.errorOwn)
        << c.what << ": " << logged;
    EXPECT_NE(dir.Read("door.err").find(" * ERROR 62 "), std::string::npos)
        << c.what;
  }
  // The sysop finds the reason with --check.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int none = open("/dev/null", O_RDWR);
  EXPECT_EQ(RunDoorOn(dir, {"--check"}, none, out[1], none), 1);
  close(out[1]);
  close(none);
  std::string report = ReadToEnd(out[0]);
  close(out[0]);
  EXPECT_NE(report.find("(error 62)"), std::string::npos) << report;
}

}  // namespace
}  // namespace tresk::testing
