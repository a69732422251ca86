#include "watch/node_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace tresk::watch {

namespace {

constexpr size_t kTagLength = 16;
constexpr char kSocketSuffix[] = ".sock";
constexpr char kLockSuffix[] = ".lock";
// An older door's socket nobody listens on is left alone this long: its
// door may be between bind and listen.
constexpr time_t kYoungSeconds = 60;

bool EndsWith(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  return text.size() > n && text.compare(text.size() - n, n, suffix) == 0;
}

// Digits that make a process id, or 0.
pid_t PidOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

// The process id of a socket name: "<pid>.<tag>.sock" or an older door's
// "<pid>.sock"; 0 for any other name.
pid_t PidOfName(const std::string& name) {
  if (!EndsWith(name, kSocketSuffix)) return 0;
  std::string_view stem(name.data(), name.size() - std::strlen(kSocketSuffix));
  size_t dot = stem.find('.');
  if (dot == std::string_view::npos) return PidOf(stem);
  std::string_view tag = stem.substr(dot + 1);
  if (tag.size() != kTagLength ||
      tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return 0;
  }
  return PidOf(stem.substr(0, dot));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock `lock` of `dir` when nobody holds it and removes it and
// its socket `socket`. True when they were stale (and are gone).
bool RemoveIfLockable(const RuntimeDir& dir, const std::string& lock,
                      const std::string& socket) {
  int fd = openat(dir.fd(), lock.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat held, named;
  bool stale =
      fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      // Still the file that the name gives: a door that created it
      // and has not locked it yet starts again under a new name.
      fstatat(dir.fd(), lock.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(held, named);
  if (stale) {
    struct stat st;
    if (!socket.empty() &&
        fstatat(dir.fd(), socket.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(st.st_mode)) {
      unlinkat(dir.fd(), socket.c_str(), 0);
    }
    // The socket goes first: a sweep cut short here leaves a lock alone,
    // which the next sweep takes, never a socket without its lock.
    unlinkat(dir.fd(), lock.c_str(), 0);
  }
  close(fd);
  return stale;
}

// An older door's socket: stale when nobody listens on it a minute after
// it was made.
bool RemoveOldIfDead(const RuntimeDir& dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISSOCK(st.st_mode) || time(nullptr) - st.st_mtime < kYoungSeconds) {
    return false;
  }
  int fd = ConnectIn(dir, name, 100);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  if (errno != ECONNREFUSED) return false;
  unlinkat(dir.fd(), name.c_str(), 0);
  return true;
}

bool ProcMounted() {
  static const bool mounted = access("/proc/self/fd", X_OK) == 0;
  return mounted;
}

// The process ids of `pid` in each PID namespace from /proc's down to its
// own ("NSpid:"); empty when unknown.
std::vector<long> NamespacePids(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  std::vector<long> pids;
  while (std::getline(status, line)) {
    if (line.rfind("NSpid:", 0) != 0) continue;
    std::istringstream numbers(line.substr(6));
    long n;
    while (numbers >> n) pids.push_back(n);
    break;
  }
  return pids;
}

// /proc is this PID namespace's: its process ids are the ones peers are
// given here.
bool ProcIsOurs() {
  static const bool ours = [] {
    std::vector<long> self = NamespacePids("self");
    return self.size() == 1 && self[0] == getpid();
  }();
  return ours;
}

}  // namespace

std::string NewSocketName(pid_t pid) {
  unsigned char random[kTagLength / 2];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof random)) {
    // Without the kernel's randomness: the clock and the process id, which
    // still never repeat on one machine.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix =
        (static_cast<unsigned long long>(now.tv_sec) << 32) ^
        static_cast<unsigned long long>(now.tv_nsec) ^
        (static_cast<unsigned long long>(getpid()) << 44);
    std::memcpy(random, &mix, sizeof random);
  }
  char tag[kTagLength + 1];
  for (size_t i = 0; i < sizeof random; ++i) {
    std::snprintf(tag + 2 * i, 3, "%02x", random[i]);
  }
  return std::to_string(pid) + "." + tag + kSocketSuffix;
}

std::string LockNameOf(const std::string& name) {
  if (!EndsWith(name, kSocketSuffix)) return "";
  std::string stem = name.substr(0, name.size() - std::strlen(kSocketSuffix));
  if (stem.find('.') == std::string::npos) return "";
  return stem + kLockSuffix;
}

std::vector<NodeSocket> SweepSockets(const RuntimeDir& dir) {
  std::vector<NodeSocket> sockets;
  std::set<std::string> locks;
  int listing = openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
  if (d == nullptr) {
    if (listing >= 0) close(listing);
    return sockets;
  }
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  for (const std::string& name : names) {
    if (EndsWith(name, kLockSuffix)) locks.insert(name);
  }
  for (const std::string& name : names) {
    pid_t pid = PidOfName(name);
    if (pid <= 0) continue;
    std::string lock = LockNameOf(name);
    bool stale = false;
    if (lock.empty()) {
      stale = RemoveOldIfDead(dir, name);
    } else if (locks.erase(lock) != 0) {
      stale = RemoveIfLockable(dir, lock, name);
    }
    // A new socket without its lock is left as it is: its door never
    // lets its lock go while the socket's name is there.
    if (!stale) sockets.push_back({pid, name});
  }
  // Locks left without a socket: a door between its lock and its bind
  // holds its own; one that nobody holds is taken away.
  for (const std::string& lock : locks) RemoveIfLockable(dir, lock, "");
  std::sort(sockets.begin(), sockets.end(),
            [](const NodeSocket& a, const NodeSocket& b) {
              return a.pid != b.pid ? a.pid < b.pid : a.name < b.name;
            });
  return sockets;
}

bool AddressIn(const RuntimeDir& dir, const std::string& name,
               struct sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string path =
      ProcMounted() ? "/proc/self/fd/" + std::to_string(dir.fd()) + "/" + name
                    : dir.path() + "/" + name;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int ConnectIn(const RuntimeDir& dir, const std::string& name,
              int milliseconds) {
  struct sockaddr_un address;
  if (!AddressIn(dir, name, address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A listener whose backlog is full answers EAGAIN and keeps no pending
  // connection: try again, a little, until the time is up.
  constexpr int kStep = 10;
  for (int waited = 0;; waited += kStep) {
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&address),
                sizeof address) == 0) {
      return fd;
    }
    if (errno != EAGAIN || waited >= milliseconds) break;
    poll(nullptr, 0, kStep);
  }
  int saved = errno == EAGAIN ? ETIMEDOUT : errno;
  close(fd);
  errno = saved;
  return -1;
}

PeerCred PeerOf(int fd) {
  struct ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return {};
  return {cred.pid, static_cast<long>(cred.uid)};
}

bool PeerMayWatch(long peerUid, uid_t doorUid) {
  return peerUid >= 0 &&
         (peerUid == 0 || static_cast<uid_t>(peerUid) == doorUid);
}

std::string CheckServer(int fd, const RuntimeDir& dir, const NodeSocket& socket,
                        pid_t* seenPid) {
  PeerCred peer = PeerOf(fd);
  *seenPid = 0;
  if (peer.uid < 0) return "its server cannot be told";
  if (!PeerMayWatch(peer.uid, dir.owner())) {
    return "served by user " + std::to_string(peer.uid) + ", not " +
           std::to_string(dir.owner());
  }
  if (peer.pid <= 0) return "";  // another PID namespace's, not seen here
  if (ProcIsOurs()) {
    // Its id in its own namespace is the last; this one's, the first.
    // Where /proc hides it, it is held to its id here.
    std::vector<long> pids = NamespacePids(std::to_string(peer.pid));
    if (!pids.empty() && pids.front() != peer.pid) return "its server has gone";
    long own = pids.empty() ? peer.pid : pids.back();
    if (own != socket.pid) {
      return "served by process " + std::to_string(peer.pid) + ", not " +
             std::to_string(socket.pid);
    }
  }
  *seenPid = peer.pid;
  return "";
}

}  // namespace tresk::watch
