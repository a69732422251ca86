// The doors' sockets in a runtime directory: what a sweep removes and
// what it must leave, a door's own socket and lock, and the directories
// root's tresked refuses.

#include "watch/node_sockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/test_board.h"
#include "utility/door_survey.h"
#include "watch/door_socket.h"

namespace tresk::watch {
namespace {

// A socket bound at `path`, listening or not; -1 when it cannot be.
int BoundAt(const std::string& path, bool listening) {
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) !=
          0 ||
      (listening && listen(fd, 4) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A file at `path`, locked (the descriptor is returned) or not (closed).
int LockFileAt(const std::string& path, bool held) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (held) {
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    return fd;
  }
  close(fd);
  return -1;
}

void MakeOld(const std::string& path) {
  struct timespec times[2] = {{time(nullptr) - 120, 0},
                              {time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A sweep removes only what it can lock (or, for an older door's socket
// without a lock, what nobody has listened on for a minute), whatever the
// process ids in the names say in this PID namespace.
TEST(NodeSockets, ASweepRemovesOnlyWhatNoDoorHolds) {
  testing::TempDir temp;
  std::string dir = temp.path();
  std::vector<int> held;
  auto keep = [&](int fd) {
    if (fd >= 0) held.push_back(fd);
  };
  // Live: lock held, socket bound (listening or not yet).
  keep(LockFileAt(temp.File("1.00000000000000a1.lock"), true));
  keep(BoundAt(temp.File("1.00000000000000a1.sock"), false));
  keep(LockFileAt(temp.File("2.00000000000000a2.lock"), true));
  // Gone: nobody holds the lock.
  LockFileAt(temp.File("3.00000000000000a3.lock"), false);
  keep(BoundAt(temp.File("3.00000000000000a3.sock"), true));
  LockFileAt(temp.File("4.00000000000000a4.lock"), false);
  // No lock beside it: never removed.
  keep(BoundAt(temp.File("5.00000000000000a5.sock"), false));
  // An older door's: young and not listening yet, old and listening, old
  // and dead.
  keep(BoundAt(temp.File("6.sock"), false));
  keep(BoundAt(temp.File("7.sock"), true));
  MakeOld(temp.File("7.sock"));
  int dead = BoundAt(temp.File("8.sock"), false);
  close(dead);
  MakeOld(temp.File("8.sock"));
  // Not a socket.
  temp.Write("9.sock", "x");
  MakeOld(temp.File("9.sock"));

  std::string why;
  std::optional<RuntimeDir> opened = OpenRuntimeDir(dir, geteuid(), why);
  ASSERT_TRUE(opened) << why;
  std::vector<NodeSocket> live = SweepSockets(*opened);
  std::vector<pid_t> pids;
  for (const NodeSocket& socket : live) pids.push_back(socket.pid);
  EXPECT_EQ(pids, (std::vector<pid_t>{1, 5, 6, 7, 9}));
  EXPECT_EQ(Names(dir),
            (std::vector<std::string>{
                "1.00000000000000a1.lock", "1.00000000000000a1.sock",
                "2.00000000000000a2.lock", "5.00000000000000a5.sock", "6.sock",
                "7.sock", "9.sock"}));
  for (int fd : held) close(fd);
}

TEST(NodeSockets, ADoorRemovesItsOwnNamesAndNoOneElses) {
  testing::TempDir temp;
  std::string name = NewSocketName(getpid());
  EXPECT_NE(name, NewSocketName(getpid()));
  std::string lock = LockNameOf(name);
  std::string why;
  std::unique_ptr<DoorSocket> socket =
      DoorSocket::Listen(temp.File(name), geteuid(), why);
  ASSERT_TRUE(socket) << why;
  EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{lock, name}));
  // Its lock is held: a sweep spares it.
  EXPECT_EQ(SweepSockets(socket->dir()).size(), 1u);
  // Someone else's socket now stands at its name: it stays.
  ASSERT_EQ(unlink(temp.File(name).c_str()), 0);
  int other = BoundAt(temp.File(name), true);
  socket->Remove();
  EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{name}));
  close(other);

  // A name that is taken is not taken over.
  temp.Write("taken.0000000000000001.lock", "");
  EXPECT_FALSE(DoorSocket::Listen(temp.File("taken.0000000000000001.sock"),
                                  geteuid(), why));
  EXPECT_TRUE(temp.Exists("taken.0000000000000001.lock"));
  std::string bound = NewSocketName(getpid());
  int squatter = BoundAt(temp.File(bound), false);
  EXPECT_FALSE(DoorSocket::Listen(temp.File(bound), geteuid(), why));
  EXPECT_TRUE(temp.Exists(bound));
  EXPECT_FALSE(temp.Exists(LockNameOf(bound)));
  close(squatter);
}

// Root's tresked, before: a directory named for one user and made by
// another was read, and the other's socket in it served root's watch.
TEST(NodeSockets, APreCreatedDirectoryOfAnotherUserIsSkippedWithANote) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  testing::TempDir temp;
  RuntimeEnv env;
  env.uid = 0;
  env.tmpRoot = temp.File("tmp");
  env.runUserRoot = temp.File("run");
  std::string victim = temp.File("tmp/tresk-4242");
  ASSERT_EQ(mkdir(env.tmpRoot.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(victim.c_str(), 0700), 0);
  ASSERT_EQ(chown(victim.c_str(), 65534, 65534), 0);
  int fake = BoundAt(victim + "/" + std::to_string(getpid()) + ".sock", true);
  ASSERT_GE(fake, 0);
  std::ostringstream out, err;
  EXPECT_EQ(ListNodes(env, "", true, out, err), 0);
  std::string listed = out.str();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  EXPECT_EQ(err.str(), "tresked: runtime directory " + victim +
                           ": owned by user 65534, not 4242; skipped\n");
  close(fake);
}

}  // namespace
}  // namespace tresk::watch
