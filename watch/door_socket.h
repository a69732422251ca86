#ifndef TRESK_WATCH_DOOR_SOCKET_H_
#define TRESK_WATCH_DOOR_SOCKET_H_

// A door's own listening socket in its runtime directory, with the lock
// beside it (see node_sockets.h): the lock is taken before the socket's
// name exists and held until the door has removed it, and the door
// removes only the names it made.

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "watch/runtime_dir.h"

namespace tresk::watch {

class DoorSocket {
 public:
  // Listens (non-blocking, close-on-exec) at `path`, a name made by
  // NewSocketName in a directory that must be `owner`'s and open to
  // nobody else. Null with `why` when it cannot.
  static std::unique_ptr<DoorSocket> Listen(const std::string& path,
                                            uid_t owner, std::string& why);
  ~DoorSocket();
  DoorSocket(const DoorSocket&) = delete;
  DoorSocket& operator=(const DoorSocket&) = delete;

  int fd() const { return listener_; }
  const RuntimeDir& dir() const { return dir_; }
  const std::string& name() const { return name_; }

  // Stops listening, removes the socket and the lock when their names
  // are still this door's own, and lets the lock go. Once.
  void Remove();

 private:
  DoorSocket(RuntimeDir dir, std::string name)
      : dir_(std::move(dir)), name_(std::move(name)) {}
  bool Open(std::string& why);
  void UnlinkIfOwn(const std::string& name, const struct stat& made);

  RuntimeDir dir_;
  std::string name_;
  std::string lockName_;
  int lock_ = -1;
  int listener_ = -1;
  struct stat lockMade_ {};
  struct stat socketMade_ {};
  bool bound_ = false;
  bool lockTakenAway_ = false;
};

}  // namespace tresk::watch

#endif  // TRESK_WATCH_DOOR_SOCKET_H_
