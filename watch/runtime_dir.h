#ifndef TRESK_WATCH_RUNTIME_DIR_H_
#define TRESK_WATCH_RUNTIME_DIR_H_

// The runtime directory that holds the doors' sockets: $TRESK_RUNTIME_DIR,
// else $XDG_RUNTIME_DIR/tresk, else /tmp/tresk-<uid>. It belongs to the
// user the door runs as and is open to nobody else: mode 0700, no group or
// other bit, not a symbolic link. Whoever uses one holds a descriptor of
// it and looks up, connects to and removes what is inside through that
// descriptor, so the directory cannot be swapped after its check.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tresk::watch {

// The environment the rules read; empty for unset. The roots under which
// every user's directories are found can be set for a test.
struct RuntimeEnv {
  std::string treskRuntimeDir;
  std::string xdgRuntimeDir;
  uid_t uid;
  std::string tmpRoot = "/tmp";
  std::string runUserRoot = "/run/user";
  // The TRESK_RUNTIME_DIR of doors' settings files, for the utility.
  std::vector<std::string> settingsRuntimeDirs;
  static RuntimeEnv FromProcess();
};

// The directory a door of `env` uses.
std::string DoorRuntimeDir(const RuntimeEnv& env);

// A runtime directory that passed its check, open. Movable, not copyable.
class RuntimeDir {
 public:
  RuntimeDir() = default;
  RuntimeDir(std::string path, int fd, uid_t owner)
      : path_(std::move(path)), fd_(fd), owner_(owner) {}
  ~RuntimeDir();
  RuntimeDir(RuntimeDir&& other) noexcept;
  RuntimeDir& operator=(RuntimeDir&& other) noexcept;
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // Whose it is: the user whose doors may serve sockets in it.
  uid_t owner() const { return owner_; }

 private:
  std::string path_;
  int fd_ = -1;
  uid_t owner_ = 0;
};

// Opens `dir` and checks it through the descriptor: a directory, not a
// symbolic link, owned by `owner` (by anyone when it is unset), with no
// group or other permission bit. `why` is "" on success, "missing" when
// it does not exist, otherwise the reason it may not be used.
std::optional<RuntimeDir> OpenRuntimeDir(const std::string& dir,
                                         std::optional<uid_t> owner,
                                         std::string& why);

// Creates `dir` (mode 0700) when missing and opens it as OpenRuntimeDir
// does for `owner`.
std::optional<RuntimeDir> PrepareRuntimeDir(const std::string& dir, uid_t owner,
                                            std::string& why);

// A directory the utility looks in, and whose it must be (unset: anyone's,
// which is then the owner its sockets are held to).
struct RuntimeCandidate {
  std::string path;
  std::optional<uid_t> owner;
  bool operator==(const RuntimeCandidate&) const = default;
};

// The directories the utility looks in, in order and without repeats:
// $TRESK_RUNTIME_DIR alone when it is set; else $XDG_RUNTIME_DIR/tresk,
// /run/user/<uid>/tresk and /tmp/tresk-<uid>, and, for root, those of
// every user found under /run/user and /tmp; then, either way, those of
// the settings files. A directory whose name carries a user id must be
// that user's; one named by the environment or a settings file must be
// the user's own or, for root, is held to its owner.
std::vector<RuntimeCandidate> WatcherCandidates(const RuntimeEnv& env);

// The candidate for a directory named on the command line or in the
// environment.
RuntimeCandidate NamedCandidate(const std::string& dir, uid_t uid);

}  // namespace tresk::watch

#endif  // TRESK_WATCH_RUNTIME_DIR_H_
