#ifndef TRESK_WATCH_NODE_SOCKETS_H_
#define TRESK_WATCH_NODE_SOCKETS_H_

// The doors' sockets in a runtime directory: one per door process, named
// after its process id ("<pid>.sock").

#include <sys/types.h>

#include <string>
#include <vector>

namespace tresk::watch {

std::string SocketPath(const std::string& dir, pid_t pid);

struct NodeSocket {
  pid_t pid;
  std::string path;
};

// The door sockets in `dir`, by process id; none when it cannot be read.
std::vector<NodeSocket> ListSockets(const std::string& dir);

// Removes the socket when no door holds it any more: its process is gone,
// or (with `probe`) nothing listens on it although a process of that id
// runs. Returns whether it was stale. Doors sweep without probing, so that
// a door's start costs the others nothing.
bool RemoveIfStale(const NodeSocket& socket, bool probe);

// Binds and listens on `path` (non-blocking, close-on-exec), first
// removing a socket left there. Returns the descriptor, or -1 with errno.
int ListenAt(const std::string& path);

// Connects to `path`, waiting at most `milliseconds`. Returns a
// non-blocking descriptor, or -1 with errno.
int ConnectTo(const std::string& path, int milliseconds);

// The user id of the process at the other end of a Unix socket, or -1.
long PeerUid(int fd);

// A peer may watch a door running as `doorUid` when it is that user or
// root.
bool PeerMayWatch(long peerUid, uid_t doorUid);

}  // namespace tresk::watch

#endif  // TRESK_WATCH_NODE_SOCKETS_H_
