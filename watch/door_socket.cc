#include "watch/door_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "watch/node_sockets.h"

namespace tresk::watch {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string Reason(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<DoorSocket> DoorSocket::Listen(const std::string& path,
                                               uid_t owner, std::string& why) {
  size_t slash = path.rfind('/');
  std::string dirPath =
      slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::optional<RuntimeDir> dir = OpenRuntimeDir(dirPath, owner, why);
  if (!dir) return nullptr;
  std::unique_ptr<DoorSocket> socket(new DoorSocket(std::move(*dir), name));
  // A sweep that took the new lock before this door did, which it may in
  // the moment between the lock's creation and its locking, costs the
  // name: the door takes a fresh one.
  for (int tries = 0; !socket->Open(why); ++tries) {
    if (!socket->lockTakenAway_ || tries == 2) return nullptr;
    std::string stem = socket->name_.substr(0, socket->name_.find('.'));
    socket->name_ = NewSocketName(
        static_cast<pid_t>(std::strtol(stem.c_str(), nullptr, 10)));
  }
  return socket;
}

bool DoorSocket::Open(std::string& why) {
  lockTakenAway_ = false;
  lockName_ = LockNameOf(name_);
  if (lockName_.empty()) {
    why = "not a door socket's name";
    return false;
  }
  // The lock first, held before the socket's name can be seen; a fresh
  // name (O_EXCL), so no one else's file is ever taken over.
  lock_ = openat(dir_.fd(), lockName_.c_str(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_ < 0) {
    why = Reason("cannot make its lock");
    return false;
  }
  struct stat named;
  if (fstat(lock_, &lockMade_) != 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0 ||
      // A sweep that took the lock before this door did removed the name.
      fstatat(dir_.fd(), lockName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(lockMade_, named)) {
    why = "its lock was taken away";
    lockTakenAway_ = true;
    Remove();
    return false;
  }
  struct sockaddr_un address;
  if (!AddressIn(dir_, name_, address)) {
    why = Reason("socket name");
    Remove();
    return false;
  }
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<struct sockaddr*>(&address),
           sizeof address) != 0) {
    why = Reason("cannot bind");
    Remove();
    return false;
  }
  bound_ =
      fstatat(dir_.fd(), name_.c_str(), &socketMade_, AT_SYMLINK_NOFOLLOW) == 0;
  if (listen(listener_, 64) != 0) {
    why = Reason("cannot listen");
    Remove();
    return false;
  }
  return true;
}

void DoorSocket::UnlinkIfOwn(const std::string& name, const struct stat& made) {
  struct stat st;
  if (fstatat(dir_.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(st, made)) {
    unlinkat(dir_.fd(), name.c_str(), 0);
  }
}

void DoorSocket::Remove() {
  if (listener_ >= 0) {
    close(listener_);
    listener_ = -1;
  }
  if (bound_) UnlinkIfOwn(name_, socketMade_);
  bound_ = false;
  if (lock_ >= 0) {
    // The socket's name is gone before the lock lets go.
    UnlinkIfOwn(lockName_, lockMade_);
    close(lock_);
    lock_ = -1;
  }
}

DoorSocket::~DoorSocket() { Remove(); }

}  // namespace tresk::watch
