#ifndef TRESK_WATCH_RUNTIME_DIR_H_
#define TRESK_WATCH_RUNTIME_DIR_H_

// The runtime directory that holds the doors' sockets: $TRESK_RUNTIME_DIR,
// else $XDG_RUNTIME_DIR/tresk, else /tmp/tresk-<uid>. It belongs to the
// user the door runs as and is open to nobody else: mode 0700, no group or
// other bit.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tresk::watch {

// The environment variables the rules read; empty for unset.
struct RuntimeEnv {
  std::string treskRuntimeDir;
  std::string xdgRuntimeDir;
  uid_t uid;
  static RuntimeEnv FromProcess();
};

// The directory a door of `env` uses.
std::string DoorRuntimeDir(const RuntimeEnv& env);

// Creates `dir` (mode 0700) when missing and checks it: a directory, not a
// symbolic link, owned by `owner`, with no group or other permission bit.
// Returns "" when it may be used, otherwise why not.
std::string PrepareRuntimeDir(const std::string& dir, uid_t owner);

// Checks an existing directory for reading: as PrepareRuntimeDir, but owned
// by `owner` or, when `anyOwner`, by anyone (root reads every user's).
// Returns "" when it may be used, "missing" when it does not exist, or why
// not.
std::string CheckRuntimeDir(const std::string& dir, uid_t owner, bool anyOwner);

// The directories the utility looks in, in order and without repeats:
// $TRESK_RUNTIME_DIR alone when it is set; else $XDG_RUNTIME_DIR/tresk,
// /run/user/<uid>/tresk and /tmp/tresk-<uid>, and, for root, those of
// every user found under /run/user and /tmp.
std::vector<std::string> WatcherCandidates(const RuntimeEnv& env);

}  // namespace tresk::watch

#endif  // TRESK_WATCH_RUNTIME_DIR_H_
