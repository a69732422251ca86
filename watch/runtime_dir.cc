/*
 * Works out where the sockets' directory may be and opens it only after a check. DoorRuntimeDir
 * picks one path from a RuntimeEnv, while WatcherCandidates lists several, each paired with the
 * owner it must have. OpenRuntimeDir takes such a path and owner, and PrepareRuntimeDir creates
 * the directory before going through the same opening. On success the descriptor passes to a
 * RuntimeDir, which closes it; on failure the reason is left in `why` and no descriptor stays
 * open.
 */
#include "watch/runtime_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tresk::watch {

namespace {

// Unset and set-but-empty both give "", so an empty variable falls through to the next rule.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Returns the reason to refuse, or "" to accept. An unset owner skips only the ownership test.
std::string Check(const struct stat& st, std::optional<uid_t> owner) {
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (owner && st.st_uid != *owner) {
    return "owned by user " + std::to_string(st.st_uid) + ", not " +
           std::to_string(*owner);
  }
  // Only group and other bits count: 0750 & 077 leaves 050 and is refused, 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    return std::string("open to others (mode ") + mode + ", must be 0700)";
  }
  return "";
}

// The first entry for a path wins, along with its owner, so the order of calls matters. Paths are
// compared as text.
void Add(std::vector<RuntimeCandidate>& list, RuntimeCandidate candidate) {
  if (candidate.path.empty()) return;
  if (std::none_of(list.begin(), list.end(), [&](const RuntimeCandidate& c) {
        return c.path == candidate.path;
      })) {
    list.push_back(std::move(candidate));
  }
}

// The user id that `text` spells as a user id is written (no sign, no
// leading zero), if it does.
std::optional<uid_t> UidNamed(const char* text) {
  if (text[0] == '\0' || (text[0] == '0' && text[1] != '\0')) return {};
  unsigned long long uid = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The bound is tested before multiplying, so `uid` stays far below overflow. "4294967295" gets
    // through the loop (429496729 is not above the bound) and is refused by the range test after
    // it.
    if (*p < '0' || *p > '9' || uid > 0xFFFFFFFFull / 10) return {};
    uid = uid * 10 + static_cast<unsigned>(*p - '0');
  }
  if (uid >= 0xFFFFFFFFull) return {};  // (uid_t)-1 is nobody's
  return static_cast<uid_t>(uid);
}

// Every user's directories, for root: <runUserRoot>/<uid>/tresk and
// <tmpRoot>/tresk-<uid>.
void AddEveryUser(std::vector<RuntimeCandidate>& list, const RuntimeEnv& env) {
  // A root that cannot be opened simply adds nothing.
  if (DIR* d = opendir(env.runUserRoot.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (std::optional<uid_t> uid = UidNamed(e->d_name)) {
        Add(list, {env.runUserRoot + "/" + e->d_name + "/tresk", uid});
      }
    }
    closedir(d);
  }
  if (DIR* d = opendir(env.tmpRoot.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, "tresk-", 6) != 0) continue;
      // Skips the six characters of the prefix: "tresk-1000" gives 1000, while a bare "tresk-"
      // leaves "" and is refused.
      if (std::optional<uid_t> uid = UidNamed(e->d_name + 6)) {
        Add(list, {env.tmpRoot + "/" + e->d_name, uid});
      }
    }
    closedir(d);
  }
}

}  // namespace

RuntimeEnv RuntimeEnv::FromProcess() {
  RuntimeEnv env;
  env.treskRuntimeDir = Env("TRESK_RUNTIME_DIR");
  env.xdgRuntimeDir = Env("XDG_RUNTIME_DIR");
  env.uid = geteuid();
  return env;
}

std::string DoorRuntimeDir(const RuntimeEnv& env) {
  if (!env.treskRuntimeDir.empty()) return env.treskRuntimeDir;
  if (!env.xdgRuntimeDir.empty()) return env.xdgRuntimeDir + "/tresk";
  return env.tmpRoot + "/tresk-" + std::to_string(env.uid);
}

RuntimeDir::~RuntimeDir() {
  if (fd_ >= 0) close(fd_);
}

RuntimeDir::RuntimeDir(RuntimeDir&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      owner_(other.owner_) {}

RuntimeDir& RuntimeDir::operator=(RuntimeDir&& other) noexcept {
  if (this != &other) {
    // The old descriptor must be closed before it is overwritten, or it would leak; the
    // self-assignment test keeps this from closing the one being kept.
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    owner_ = other.owner_;
  }
  return *this;
}

std::optional<RuntimeDir> OpenRuntimeDir(const std::string& dir,
                                         std::optional<uid_t> owner,
                                         std::string& why) {
  // O_NOFOLLOW refuses a link at the last component; the checks are made
  // on what was opened, which is what every later look-up goes through.
  int fd = open(dir.c_str(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      why = "missing";
    } else if (errno == ELOOP || errno == ENOTDIR) {
      struct stat st;
      // The open has already failed; lstat only chooses the wording.
      why = lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)
                ? "a symbolic link"
                : "not a directory";
    } else {
      why = std::strerror(errno);
    }
    return std::nullopt;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Read errno before close, which may change it.
    why = std::strerror(errno);
    close(fd);
    return std::nullopt;
  }
  why = Check(st, owner);
  if (!why.empty()) {
    close(fd);
    return std::nullopt;
  }
  // Records the actual owner, which matters when `owner` was unset.
  return RuntimeDir(dir, fd, st.st_uid);
}

std::optional<RuntimeDir> PrepareRuntimeDir(const std::string& dir, uid_t owner,
                                            std::string& why) {
  // mkdir never follows a link at its last component, and the check
  // refuses whatever stands there already.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = std::string("cannot create it: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::optional<RuntimeDir> opened = OpenRuntimeDir(dir, owner, why);
  // The directory existed a moment ago, so "missing" here means it was removed before the open.
  if (why == "missing") why = "it vanished";
  return opened;
}

RuntimeCandidate NamedCandidate(const std::string& dir, uid_t uid) {
  // Root may read any user's directory, and holds its sockets to the
  // directory's owner.
  return {dir, uid == 0 ? std::nullopt : std::optional<uid_t>(uid)};
}

std::vector<RuntimeCandidate> WatcherCandidates(const RuntimeEnv& env) {
  std::vector<RuntimeCandidate> list;
  if (!env.treskRuntimeDir.empty()) {
    Add(list, NamedCandidate(env.treskRuntimeDir, env.uid));
  } else {
    std::string uid = std::to_string(env.uid);
    if (!env.xdgRuntimeDir.empty()) {
      Add(list, NamedCandidate(env.xdgRuntimeDir + "/tresk", env.uid));
    }
    // With XDG_RUNTIME_DIR=/run/user/1000 and uid 1000 this repeats the entry above, and Add drops
    // it.
    Add(list, {env.runUserRoot + "/" + uid + "/tresk", env.uid});
    Add(list, {env.tmpRoot + "/tresk-" + uid, env.uid});
    if (env.uid == 0) AddEveryUser(list, env);
  }
  for (const std::string& dir : env.settingsRuntimeDirs) {
    Add(list, NamedCandidate(dir, env.uid));
  }
  return list;
}

}  // namespace tresk::watch
