#include "watch/node_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tresk::watch {

namespace {

bool Address(const std::string& path, struct sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A process id from "<digits>.sock", or 0.
pid_t PidOfName(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr || dot == name || std::strcmp(dot, ".sock") != 0) return 0;
  long pid = 0;
  for (const char* p = name; p < dot; ++p) {
    if (*p < '0' || *p > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (*p - '0');
  }
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string SocketPath(const std::string& dir, pid_t pid) {
  return dir + "/" + std::to_string(pid) + ".sock";
}

std::vector<NodeSocket> ListSockets(const std::string& dir) {
  std::vector<NodeSocket> sockets;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return sockets;
  while (struct dirent* e = readdir(d)) {
    pid_t pid = PidOfName(e->d_name);
    if (pid > 0) sockets.push_back({pid, dir + "/" + e->d_name});
  }
  closedir(d);
  std::sort(
      sockets.begin(), sockets.end(),
      [](const NodeSocket& a, const NodeSocket& b) { return a.pid < b.pid; });
  return sockets;
}

bool RemoveIfStale(const NodeSocket& socket, bool probe) {
  bool gone = kill(socket.pid, 0) != 0 && errno == ESRCH;
  if (!gone && probe) {
    // The process id may have been given to another program since: a
    // socket that nobody listens on is stale too.
    int fd = ConnectTo(socket.path, 100);
    gone = fd < 0 && errno == ECONNREFUSED;
    if (fd >= 0) close(fd);
  }
  if (gone) unlink(socket.path.c_str());
  return gone;
}

int ListenAt(const std::string& path) {
  struct sockaddr_un address;
  if (!Address(path, address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) !=
          0 ||
      listen(fd, 64) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

int ConnectTo(const std::string& path, int milliseconds) {
  struct sockaddr_un address;
  if (!Address(path, address)) return -1;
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

long PeerUid(int fd) {
  struct ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return -1;
  return static_cast<long>(cred.uid);
}

bool PeerMayWatch(long peerUid, uid_t doorUid) {
  return peerUid >= 0 &&
         (peerUid == 0 || static_cast<uid_t>(peerUid) == doorUid);
}

}  // namespace tresk::watch
