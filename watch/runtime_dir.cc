#include "watch/runtime_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tresk::watch {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Check(const std::string& dir, uid_t owner, bool anyOwner) {
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return "missing";
    return std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (!anyOwner && st.st_uid != owner) {
    return "owned by user " + std::to_string(st.st_uid) + ", not " +
           std::to_string(owner);
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
    return std::string("open to others (mode ") + mode + ", must be 0700)";
  }
  return "";
}

void Add(std::vector<std::string>& list, const std::string& dir) {
  if (dir.empty()) return;
  if (std::find(list.begin(), list.end(), dir) == list.end()) {
    list.push_back(dir);
  }
}

// Every user's directories, for root: /run/user/<uid>/tresk and
// /tmp/tresk-<uid>.
void AddEveryUser(std::vector<std::string>& list) {
  if (DIR* d = opendir("/run/user")) {
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') {
        Add(list, std::string("/run/user/") + e->d_name + "/tresk");
      }
    }
    closedir(d);
  }
  if (DIR* d = opendir("/tmp")) {
    while (struct dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, "tresk-", 6) == 0) {
        Add(list, std::string("/tmp/") + e->d_name);
      }
    }
    closedir(d);
  }
}

}  // namespace

RuntimeEnv RuntimeEnv::FromProcess() {
  return RuntimeEnv{Env("TRESK_RUNTIME_DIR"), Env("XDG_RUNTIME_DIR"),
                    geteuid()};
}

std::string DoorRuntimeDir(const RuntimeEnv& env) {
  if (!env.treskRuntimeDir.empty()) return env.treskRuntimeDir;
  if (!env.xdgRuntimeDir.empty()) return env.xdgRuntimeDir + "/tresk";
  return "/tmp/tresk-" + std::to_string(env.uid);
}

std::string PrepareRuntimeDir(const std::string& dir, uid_t owner) {
  // mkdir never follows a link at its last component, and the check below
  // refuses whatever stands there already.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::string("cannot create it: ") + std::strerror(errno);
  }
  std::string why = Check(dir, owner, false);
  return why == "missing" ? "it vanished" : why;
}

std::string CheckRuntimeDir(const std::string& dir, uid_t owner,
                            bool anyOwner) {
  return Check(dir, owner, anyOwner);
}

std::vector<std::string> WatcherCandidates(const RuntimeEnv& env) {
  std::vector<std::string> list;
  if (!env.treskRuntimeDir.empty()) {
    Add(list, env.treskRuntimeDir);
    return list;
  }
  std::string uid = std::to_string(env.uid);
  if (!env.xdgRuntimeDir.empty()) Add(list, env.xdgRuntimeDir + "/tresk");
  Add(list, "/run/user/" + uid + "/tresk");
  Add(list, "/tmp/tresk-" + uid);
  if (env.uid == 0) AddEveryUser(list);
  return list;
}

}  // namespace tresk::watch
