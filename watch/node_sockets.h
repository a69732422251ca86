#ifndef TRESK_WATCH_NODE_SOCKETS_H_
#define TRESK_WATCH_NODE_SOCKETS_H_

// The doors' sockets in a runtime directory. A door's socket is named
// "<pid>.<tag>.sock", its process id as the door sees it and a random tag
// that keeps names apart across PID namespaces and machines; beside it,
// "<pid>.<tag>.lock", which the door holds locked (flock) from before its
// socket's name can be seen until it has removed it. A socket whose lock
// can be taken has no door any more; one whose lock is held may be live,
// whatever its process id says here. An older door's socket is
// "<pid>.sock", without a lock.
//
// Everything inside the directory is reached through its descriptor:
// names with openat/unlinkat, sockets at /proc/self/fd/<descriptor>/<name>
// (the directory's path where /proc is not mounted).

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <vector>

#include "watch/runtime_dir.h"

namespace tresk::watch {

// A new socket name for the door of process `pid`: never one used before.
std::string NewSocketName(pid_t pid);
// The lock beside socket `name` ("" for an older door's, which has none).
std::string LockNameOf(const std::string& name);

struct NodeSocket {
  pid_t pid;         // as the name gives it
  std::string name;  // in its directory
};

// The door sockets in `dir` by process id, after removing those whose
// lock could be taken: what remains may be live. An older door's socket
// is removed only when nobody listens on it a minute after it was made,
// so that one between bind and listen is spared. Never waits for a lock.
std::vector<NodeSocket> SweepSockets(const RuntimeDir& dir);

// The address of `name` in `dir`, reached through its descriptor. False
// (ENAMETOOLONG) when it does not fit.
bool AddressIn(const RuntimeDir& dir, const std::string& name,
               struct sockaddr_un& address);

// Connects to socket `name` in `dir`, waiting at most `milliseconds`.
// Returns a non-blocking descriptor, or -1 with errno.
int ConnectIn(const RuntimeDir& dir, const std::string& name, int milliseconds);

// Who is at the other end of a Unix socket: for a listening server, the
// process that listened. The pid is 0 when that process is not visible in
// this PID namespace.
struct PeerCred {
  pid_t pid = 0;
  long uid = -1;
};
PeerCred PeerOf(int fd);

// A peer may watch a door running as `doorUid` when it is that user or
// root.
bool PeerMayWatch(long peerUid, uid_t doorUid);

// Checks the server at the other end of `fd`, connected to socket
// `socket` of `dir`, before a byte is sent or believed: it runs as the
// directory's owner or root, and, when it is visible in this PID
// namespace, it is the process the name gives (its own PID namespace's
// id). Returns "" or why not; `seenPid` is the server's process id here
// (0 when it is not visible).
std::string CheckServer(int fd, const RuntimeDir& dir, const NodeSocket& socket,
                        pid_t* seenPid);

}  // namespace tresk::watch

#endif  // TRESK_WATCH_NODE_SOCKETS_H_
