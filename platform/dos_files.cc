#include "platform/dos_files.h"

#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/dos_error.h"

namespace tresk {

namespace {

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The entry of `dir` whose name equals `name` without regard to case; an
// exact match wins.
std::string MatchEntry(FileSystem& files, const std::string& dir,
                       const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string probe = (dir.empty() ? "." : dir) + "/" + name;
  FileInfo info;
  if (files.LinkStat(probe, info) == 0) return name;
  std::vector<std::string> names;
  if (files.ListDirectory(dir.empty() ? "." : dir, names) != 0) return name;
  for (const std::string& entry : names) {
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
  }
  return name;
}

}  // namespace

std::string ResolveDosPath(FileSystem& files, const std::string& workDir,
                           const std::string& dosName) {
  std::string name = dosName;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  bool absolute = !name.empty() && name[0] == '/';
  std::string base = absolute ? "" : workDir;
  std::string path = absolute ? "" : base;
  for (const std::string& part : SplitComponents(name)) {
    std::string dir = absolute && path.empty() ? "/" : path;
    std::string entry = MatchEntry(files, dir, part);
    if (path.empty()) {
      path = absolute ? "/" + entry : entry;
    } else if (path == "/") {
      path += entry;
    } else {
      path += "/" + entry;
    }
  }
  if (path.empty()) path = absolute ? "/" : (base.empty() ? "." : base);
  return path;
}

bool PathExists(FileSystem& files, const std::string& path) {
  FileInfo info;
  return files.LinkStat(path, info) == 0;
}

void ThrowFileError(FileSystem& files, int error, const std::string& path) {
  FileInfo info;
  if (error == ENXIO && files.Stat(path, info) == 0 && !info.regular &&
      !info.directory && !info.device) {
    throw DosError{DosErrorNumberFromErrno(error),
                   path + ": a FIFO or a socket, not a file"};
  }
  if (error == ENOENT) {
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 &&
        files.Stat(path.substr(0, slash), info) != 0) {
      error = ENOTDIR;
    }
  }
  ThrowErrno(error, path);
}

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr long long kMinute = 60;
constexpr long long kDay = 24 * kMinute * 60;
// mkstemp's template: the prefix, then six characters it fills in.
constexpr std::string_view kTemporaryNamed = ".tresk.";
constexpr std::string_view kTemporaryUnnamed = ".tresk-";

// The host name as it can stand in a file name: letters, digits and
// dashes, anything else as "_", at most 64 characters.
std::string HostForName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  std::string host;
  for (const char* c = name; *c != '\0' && host.size() < 64; ++c) {
    bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                 (*c >= '0' && *c <= '9') || *c == '-';
    host += plain ? *c : '_';
  }
  return host.empty() ? "unknown" : host;
}

// Opens `path` for appending, creating it when missing; `created` tells
// whether this call may have made the entry, `readable` whether the file's
// end can be read back.
std::unique_ptr<File> OpenForAppend(FileSystem& files, const std::string& path,
                                    bool& created, bool& readable) {
  created = false;
  readable = true;
  std::unique_ptr<File> file;
  int error = files.Open(path, kRead | kWrite | kAppend, file);
  if (error == 0) return file;
  if (error == EACCES) {
    // A file its user may write but not read: appended to blind.
    if (files.Open(path, kWrite | kAppend, file) == 0) {
      readable = false;
      return file;
    }
  }
  if (error != ENOENT) ThrowFileError(files, error, path);
  // Missing, or a link to a file not made yet: created where it points.
  error = files.Open(path, kRead | kWrite | kAppend | kCreate, file);
  if (error != 0) ThrowFileError(files, error, path);
  created = true;
  return file;
}

// The byte at `offset`, or -1 when it cannot be read.
int ByteAt(File& file, uint64_t offset) {
  std::string byte;
  if (file.ReadAt(offset, 1, byte) != 0 || byte.size() != 1) return -1;
  return static_cast<unsigned char>(byte[0]);
}

}  // namespace

std::string RealFilePath(FileSystem& files, const std::string& path) {
  std::string current = path;
  std::string resolved;
  // A chain of links, the last pointing to a file not made yet, is
  // followed by hand; RealPath answers only for existing files.
  for (int depth = 0; depth < 40; ++depth) {
    if (files.RealPath(current, resolved) == 0) return resolved;
    std::string target;
    if (files.ReadLink(current, target) != 0 || target.empty()) break;
    current = target[0] == '/' ? target : DirectoryOf(current) + "/" + target;
  }
  // The directory resolved, the name as written.
  std::string dir = DirectoryOf(current);
  size_t slash = current.find_last_of('/');
  std::string name =
      slash == std::string::npos ? current : current.substr(slash + 1);
  if (files.RealPath(dir, resolved) == 0) {
    return (resolved == "/" ? "" : resolved) + "/" + name;
  }
  return current;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int SyncDirectoryError(FileSystem& files, const std::string& dir) {
  int error = files.SyncDirectory(dir);
  // A file system that cannot sync a directory is no fault.
  return error == EINVAL || error == ENOTSUP ? 0 : error;
}

void SyncDirectory(FileSystem& files, const std::string& dir) {
  if (int error = SyncDirectoryError(files, dir)) ThrowErrno(error, dir);
}

std::string TemporaryPrefix() {
  return std::string(kTemporaryNamed) + HostForName() + "." +
         std::to_string(getpid()) + ".";
}

long long TemporaryGraceSeconds(const std::string& name,
                                const std::string& host) {
  constexpr size_t kRandom = 6;
  if (name.starts_with(kTemporaryUnnamed)) {
    return name.size() == kTemporaryUnnamed.size() + kRandom ? kDay : -1;
  }
  if (!name.starts_with(kTemporaryNamed)) return -1;
  // .tresk.HOST.PID.XXXXXX
  std::string rest = name.substr(kTemporaryNamed.size());
  size_t last = rest.find_last_of('.');
  if (last == std::string::npos || last == 0 ||
      rest.size() - last - 1 != kRandom) {
    return -1;
  }
  size_t before = rest.find_last_of('.', last - 1);
  if (before == std::string::npos || before == 0) return -1;
  std::string pid = rest.substr(before + 1, last - before - 1);
  if (pid.empty() || pid.size() > 9 ||
      pid.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return rest.substr(0, before) == host ? kMinute : kDay;
}

void RemoveStaleTemporaries(FileSystem& files, const std::string& dir) {
  std::vector<std::string> names;
  if (files.ListDirectory(dir, names) != 0) return;
  const std::string host = HostForName();
  const long long now = time(nullptr);
  bool removed = false;
  for (const std::string& name : names) {
    long long grace = TemporaryGraceSeconds(name, host);
    if (grace < 0) continue;
    std::string path = dir + "/" + name;
    FileInfo info;
    if (files.LinkStat(path, info) != 0 || !info.regular) continue;
    // Its writer may not have locked it yet (a file from the future is
    // young too).
    if (now - info.modified < grace) continue;
    std::unique_ptr<File> file;
    if (files.Open(path, kRead, file) != 0) continue;
    // A live writer holds its lock, whatever its PID namespace or machine;
    // where no lock can be had at all, nothing tells, so nothing goes.
    FileInfo opened;
    if (file->TryLock(LockKind::kShared) != 0 || file->Stat(opened) != 0 ||
        opened.inode != info.inode ||
        opened.fileSystemId != info.fileSystemId) {
      continue;
    }
    if (files.Remove(path) == 0) removed = true;
  }
  // A leftover that comes back after a power cut is removed again.
  if (removed) SyncDirectoryError(files, dir);
}

void AppendToFile(FileSystem& files, const std::string& path,
                  const std::string& bytes) {
  bool created = false;
  bool readable = true;
  std::unique_ptr<File> file = OpenForAppend(files, path, created, readable);
  auto fail = [&](int error) { ThrowErrno(error, path); };
  FileInfo info;
  if (int error = file->Stat(info)) fail(error);
  // Read-only, as the DOS attribute was, whoever runs the program.
  if ((info.mode & 0222) == 0) fail(EACCES);
  // Under the lock no other node appends, so an entry cut short (a full
  // disk) can be taken off again and the file never holds half an entry.
  // Without it (a file system that has no locks) nothing is ever cut: the
  // bytes cut could be another node's entry.
  int lockError = file->Lock(LockKind::kExclusive);
  if (int error = file->Stat(info)) fail(error);
  uint64_t length = info.size;
  std::string entry;
  if (readable && length > 0) {
    int last = ByteAt(*file, length - 1);
    if (last == kCtrlZ) {
      // Text ends at a Ctrl-Z: it goes, or the entry would never be read.
      if (lockError != 0) fail(lockError);
      if (int error = file->Truncate(length - 1)) fail(error);
      --length;
      last = length > 0 ? ByteAt(*file, length - 1) : '\n';
    }
    if (last == '\r')
      entry = "\n";
    else if (last != '\n' && last >= 0)
      entry = "\r\n";
  }
  entry += bytes;
  if (int error = file->Append(entry)) {
    if (lockError == 0) file->Truncate(length);
    fail(error);
  }
  if (int error = file->Close()) fail(error);
  if (created) SyncDirectory(files, DirectoryOf(RealFilePath(files, path)));
}

namespace {

// A new temporary file in `dir` named after this writer (so that one left
// by a kill can be told from one still being written) and locked for as
// long as it is open: a sweeper on any node removes only what it can lock.
std::unique_ptr<File> CreateLockedTemporary(FileSystem& files,
                                            const std::string& dir,
                                            const std::string& path,
                                            std::string& temp) {
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<File> file;
    if (int error = files.CreateTemporary(dir, TemporaryPrefix(), file, temp)) {
      ThrowFileError(files, error, path);
    }
    // A file system without locks: no sweeper can lock it either, so it is
    // never taken for a leftover.
    int error = file->TryLock(LockKind::kExclusive);
    if (error != EWOULDBLOCK) return file;
    // A sweeper whose clock is far ahead took it for a leftover and is
    // removing it: another name.
    if (attempt == 2) ThrowErrno(error, path);
  }
}

}  // namespace

void ReplaceFile(FileSystem& files, const std::string& linkOrPath,
                 const std::string& bytes) {
  // A file that is a symbolic link (a node directory linking the game's
  // shared files) is replaced where the link points, keeping the link.
  std::string path = RealFilePath(files, linkOrPath);
  std::string dir = DirectoryOf(path);
  // Only a file is replaced: never a device, a FIFO or a socket (nor is
  // anything made or swept beside one), whatever the process may rename.
  FileInfo existing;
  if (files.Stat(path, existing) == 0 && !existing.regular &&
      !existing.directory) {
    if (!existing.device) ThrowFileError(files, ENXIO, path);
    throw DosError{dos::kPathFileAccessError,
                   path + ": a device, not a file that can be replaced"};
  }
  RemoveStaleTemporaries(files, dir);
  std::string temp;
  std::unique_ptr<File> file = CreateLockedTemporary(files, dir, path, temp);
  int closeError = 0;
  try {
    // Keep the old file's permissions when there is one.
    FileInfo info;
    if (files.Stat(path, info) == 0) {
      // A file without write bits is read-only, as the DOS attribute was,
      // even for a user whom the system would let write it.
      if ((info.mode & 0222) == 0) ThrowErrno(EACCES, path);
      if (int error = files.CheckWritable(path)) ThrowErrno(error, path);
      if (int error = file->SetMode(info.mode)) ThrowErrno(error, path);
    }
    if (int error = file->WriteAt(0, bytes)) ThrowErrno(error, path);
    if (int error = file->Sync()) ThrowErrno(error, path);
    // Still open, so still locked: the name is never a leftover to sweep
    // until it is gone.
    if (int error = files.Rename(temp, path)) ThrowErrno(error, path);
    closeError = file->Close();
  } catch (...) {
    files.Remove(temp);
    file.reset();
    throw;
  }
  // Until the directory is synced a power cut can bring the old file back.
  SyncDirectory(files, dir);
  // The bytes were synced before the rename; a fault the close still
  // reports fails the replace all the same.
  if (closeError != 0) ThrowErrno(closeError, path);
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace tresk
