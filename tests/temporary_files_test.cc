// Writers of replaced files in another PID namespace of the same host (a
// container sharing the game directory and the host name): their process
// ids mean nothing here, so a sweeper must go by their temporary file's
// lock, sparing a live writer's file and removing a dead writer's.

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kNoNamespace = 2;
constexpr int kDeadlineMs = 20000;

// A process id above 1 that names no process in this namespace.
pid_t UnusedPid() {
  for (pid_t pid = 2;; ++pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return pid;
  }
}

// Waits for a byte on `fd`; '\0' at its end or at the deadline.
char AwaitByte(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  char byte = '\0';
  if (poll(&p, 1, kDeadlineMs) == 1 && read(fd, &byte, 1) != 1) byte = '\0';
  return byte;
}

// A writer that replaces `path` with `bytes` in a PID namespace of its own,
// as process `pid` there (a number no process here has), holding just
// before its rename until told to go on, or, with `dies`, ending there as a
// kill would.
class NamespacedWriter {
 public:
  NamespacedWriter(const std::string& path, const std::string& bytes,
                   bool dies) {
    signal(SIGPIPE, SIG_IGN);  // a writer that never started reads nothing
    int toWriter[2], fromWriter[2];
    if (pipe(toWriter) != 0 || pipe(fromWriter) != 0) return;
    const pid_t pid = UnusedPid();
    child_ = fork();
    if (child_ == 0) {
      close(toWriter[1]);
      close(fromWriter[0]);
      if (unshare(CLONE_NEWPID) != 0) {
        write(fromWriter[1], "x", 1);
        _exit(kNoNamespace);
      }
      // The first child is process 1 there; it starts children until one
      // is `pid`, which writes.
      pid_t init = fork();
      if (init == 0) {
        for (int tries = 0; tries < 100000; ++tries) {
          pid_t next = fork();
          if (next == 0) {
            if (getpid() != pid) _exit(0);
            FaultFileSystem files(PosixFileSystem());
            files.beforeOperation = [&](const std::string& name) {
              if (name != "rename") return;
              if (dies) _exit(FaultFileSystem::kStoppedStatus);
              write(fromWriter[1], "r", 1);
              char go;
              read(toWriter[0], &go, 1);
            };
            try {
              ReplaceFile(files, path, bytes);
            } catch (...) {
              _exit(1);
            }
            _exit(0);
          }
          int status = 0;
          waitpid(next, &status, 0);
          if (next == pid) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        }
        _exit(1);
      }
      int status = 0;
      waitpid(init, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    close(toWriter[0]);
    close(fromWriter[1]);
    go_ = toWriter[1];
    ready_ = fromWriter[0];
  }
  ~NamespacedWriter() {
    if (go_ >= 0) close(go_);
    End();
    if (ready_ >= 0) close(ready_);
  }

  // True when the writer holds before its rename.
  bool Holding() { return AwaitByte(ready_) == 'r'; }
  // Lets the writer go on (when it holds) and returns its exit code.
  int End() {
    if (go_ >= 0) {
      write(go_, "g", 1);
      close(go_);
      go_ = -1;
    }
    if (child_ <= 0) return -1;
    // Every process of the writer holds the pipe: its end is theirs.
    while (AwaitByte(ready_) != '\0') {
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }

 private:
  pid_t child_ = -1;
  int go_ = -1;
  int ready_ = -1;
  int code_ = -1;
};

// The temporary files in `dir`, made `seconds` older.
std::vector<std::string> AgedTemporaries(const TempDir& dir, long seconds) {
  std::vector<std::string> found;
  for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(".tresk.")) continue;
    found.push_back(name);
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimes(entry.path().c_str(), times);
  }
  return found;
}

TEST(TemporaryFilesTest, ALiveWriterInAnotherPidNamespaceKeepsItsFile) {
  TempDir dir;
  dir.Write("TRESK.SYS", "CLOSED\r\n");
  NamespacedWriter writer(dir.File("TRESK.SYS"), "OPEN\r\n", false);
  if (!writer.Holding()) {
    if (writer.End() == kNoNamespace) GTEST_SKIP() << "no PID namespaces";
    FAIL() << "the writer never reached its rename";
  }
  // Old enough that only its lock tells it is live.
  std::vector<std::string> temporaries = AgedTemporaries(dir, 3600);
  ASSERT_EQ(temporaries.size(), 1u);
  RemoveStaleTemporaries(PosixFileSystem(), dir.path());
  EXPECT_TRUE(dir.Exists(temporaries[0]));
  EXPECT_EQ(writer.End(), 0);
  EXPECT_EQ(dir.Read("TRESK.SYS"), "OPEN\r\n");
  EXPECT_FALSE(dir.Exists(temporaries[0]));
}

TEST(TemporaryFilesTest, ADeadWritersFileGoesOnceOverAMinuteOld) {
  TempDir dir;
  dir.Write("TRESK.SYS", "CLOSED\r\n");
  NamespacedWriter writer(dir.File("TRESK.SYS"), "OPEN\r\n", true);
  int code = writer.End();
  if (code == kNoNamespace) GTEST_SKIP() << "no PID namespaces";
  ASSERT_EQ(code, FaultFileSystem::kStoppedStatus);
  std::vector<std::string> temporaries = AgedTemporaries(dir, 0);
  ASSERT_EQ(temporaries.size(), 1u);
  // Its writer might have been about to lock it.
  RemoveStaleTemporaries(PosixFileSystem(), dir.path());
  EXPECT_TRUE(dir.Exists(temporaries[0]));
  AgedTemporaries(dir, 61);
  RemoveStaleTemporaries(PosixFileSystem(), dir.path());
  EXPECT_FALSE(dir.Exists(temporaries[0]));
  EXPECT_EQ(dir.Read("TRESK.SYS"), "CLOSED\r\n");
}

}  // namespace
}  // namespace tresk::testing
