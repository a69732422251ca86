#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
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
std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string probe = (dir.empty() ? "." : dir) + "/" + name;
  struct stat st;
  if (lstat(probe.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return name;
  std::string found = name;
  while (struct dirent* entry = readdir(d)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// Maps an errno of opening `path` to a DOS number: a missing directory on
// the way is "path not found", not "file not found".
[[noreturn]] void ThrowOpenError(int error, const std::string& path) {
  if (error == ENOENT) {
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      if (stat(path.substr(0, slash).c_str(), &st) != 0) error = ENOTDIR;
    }
  }
  ThrowErrno(error, path);
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string ResolveDosPath(const std::string& workDir,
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
    std::string entry = MatchEntry(dir, part);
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

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TextReader::TextReader(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) ThrowOpenError(errno, path);
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    ThrowErrno(EISDIR, path);
  }
}

TextReader::~TextReader() {
  if (fd_ >= 0) close(fd_);
}

bool TextReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  char chunk[65536];
  ssize_t n;
  do {
    n = read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) ThrowErrno(errno, path_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

bool TextReader::Next(std::string& line) {
  line.clear();
  bool any = false;
  bool cut = false;
  for (;;) {
    size_t end = buffer_.find('\n', pos_);
    size_t stop = end == std::string::npos ? buffer_.size() : end;
    if (stop > pos_) any = true;
    if (!cut) {
      size_t room = kMaxTextLine - line.size();
      size_t take = std::min(room, stop - pos_);
      line.append(buffer_, pos_, take);
      if (take < stop - pos_) cut = true;
    }
    if (end != std::string::npos) {
      pos_ = end + 1;
      break;
    }
    pos_ = buffer_.size();
    if (!Fill()) {
      if (!any) return false;
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A Ctrl-Z ends the file's text.
  if (size_t z = line.find('\x1a'); z != std::string::npos) {
    line.resize(z);
    eof_ = true;
    buffer_.clear();
    pos_ = 0;
    if (line.empty() && z == 0) return false;
  }
  return true;
}

std::string TextReader::Required() {
  std::string line;
  if (!Next(line)) throw DosError{dos::kInputPastEnd, path_ + ": input past end"};
  return line;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  TextReader reader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr long long kDay = 24 * 60 * 60;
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

bool ProcessAlive(long pid) {
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Opens `path` for appending, creating it when missing; `created` tells
// whether this call may have made the entry, `readable` whether the file's
// end can be read back.
int OpenForAppend(const std::string& path, bool& created, bool& readable) {
  created = false;
  readable = true;
  for (;;) {
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno == EACCES) {
      // A file its user may write but not read: appended to blind.
      fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        readable = false;
        return fd;
      }
    }
    if (errno != ENOENT) ThrowOpenError(errno, path);
    // Missing, or a link to a file not made yet: created where it points.
    fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) ThrowOpenError(errno, path);
    created = true;
    return fd;
  }
}

// The byte at `offset`, or -1 when it cannot be read.
int ByteAt(int fd, off_t offset) {
  char c;
  ssize_t n;
  do {
    n = pread(fd, &c, 1, offset);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? static_cast<unsigned char>(c) : -1;
}

int TruncateTo(int fd, off_t length) {
  while (ftruncate(fd, length) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::string RealFilePath(const std::string& path) {
  std::string current = path;
  // A chain of links, the last pointing to a file not made yet, is
  // followed by hand; realpath answers only for existing files.
  for (int depth = 0; depth < 40; ++depth) {
    if (char* real = realpath(current.c_str(), nullptr)) {
      std::string resolved = real;
      free(real);
      return resolved;
    }
    char target[4096];
    ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    target[n] = '\0';
    current = target[0] == '/' ? std::string(target)
                               : DirectoryOf(current) + "/" + target;
  }
  // The directory resolved, the name as written.
  std::string dir = DirectoryOf(current);
  size_t slash = current.find_last_of('/');
  std::string name =
      slash == std::string::npos ? current : current.substr(slash + 1);
  if (char* real = realpath(dir.c_str(), nullptr)) {
    std::string resolved = real;
    free(real);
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

int SyncDirectoryError(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOTSUP) error = errno;
    break;
  }
  close(fd);
  return error;
}

void SyncDirectory(const std::string& dir) {
  if (int error = SyncDirectoryError(dir)) ThrowErrno(error, dir);
}

std::string TemporaryPrefix() {
  return std::string(kTemporaryNamed) + HostForName() + "." +
         std::to_string(getpid()) + ".";
}

bool IsStaleTemporary(const std::string& name, const std::string& host,
                      long long mtime, long long now,
                      bool (*processAlive)(long pid)) {
  constexpr size_t kRandom = 6;
  if (name.starts_with(kTemporaryUnnamed)) {
    return name.size() == kTemporaryUnnamed.size() + kRandom &&
           now - mtime > kDay;
  }
  if (!name.starts_with(kTemporaryNamed)) return false;
  // .tresk.HOST.PID.XXXXXX
  std::string rest = name.substr(kTemporaryNamed.size());
  size_t last = rest.find_last_of('.');
  if (last == std::string::npos || rest.size() - last - 1 != kRandom)
    return false;
  size_t before = rest.find_last_of('.', last - 1);
  if (before == std::string::npos || last == 0) return false;
  if (rest.substr(0, before) != host) return false;
  std::string pid = rest.substr(before + 1, last - before - 1);
  if (pid.empty() || pid.size() > 9 ||
      pid.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  return !processAlive(std::stol(pid));
}

void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string host = HostForName();
  const long long now = time(nullptr);
  bool removed = false;
  while (struct dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (!name.starts_with(".tresk")) continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (IsStaleTemporary(name, host, st.st_mtime, now, ProcessAlive) &&
        unlink(path.c_str()) == 0) {
      removed = true;
    }
  }
  closedir(d);
  if (removed) {
    try {
      SyncDirectory(dir);
    } catch (const DosError&) {
      // A leftover that comes back after a power cut is removed again.
    }
  }
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  bool created = false;
  bool readable = true;
  int fd = OpenForAppend(path, created, readable);
  auto fail = [&](int error) {
    close(fd);
    ThrowErrno(error, path);
  };
  struct stat st;
  if (fstat(fd, &st) != 0) fail(errno);
  // Read-only, as the DOS attribute was, whoever runs the program.
  if ((st.st_mode & 0222) == 0) fail(EACCES);
  // Under the lock no other node appends, so an entry cut short (a full
  // disk) can be taken off again and the file never holds half an entry.
  // Without it (a file system that has no locks) nothing is ever cut: the
  // bytes cut could be another node's entry.
  int lockError = 0;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    lockError = errno;
    break;
  }
  if (fstat(fd, &st) != 0) fail(errno);
  off_t length = st.st_size;
  std::string entry;
  if (readable && length > 0) {
    int last = ByteAt(fd, length - 1);
    if (last == kCtrlZ) {
      // Text ends at a Ctrl-Z: it goes, or the entry would never be read.
      if (lockError != 0) fail(lockError);
      if (int error = TruncateTo(fd, length - 1)) fail(error);
      --length;
      last = length > 0 ? ByteAt(fd, length - 1) : '\n';
    }
    if (last == '\r')
      entry = "\n";
    else if (last != '\n' && last >= 0)
      entry = "\r\n";
  }
  entry += bytes;
  try {
    WriteAll(fd, entry, path);
  } catch (...) {
    if (lockError == 0) TruncateTo(fd, length);
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, path);
  if (created) {
    std::string dir = DirectoryOf(RealFilePath(path));
    SyncDirectory(dir);
    RemoveStaleTemporaries(dir);
  }
}

void ReplaceFile(const std::string& linkOrPath, const std::string& bytes) {
  // A file that is a symbolic link (a node directory linking the game's
  // shared files) is replaced where the link points, keeping the link.
  std::string path = RealFilePath(linkOrPath);
  std::string dir = DirectoryOf(path);
  RemoveStaleTemporaries(dir);
  // Named after its writer, so that one left by a kill can be told from
  // one still being written.
  std::string temp = dir + "/" + TemporaryPrefix() + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) ThrowOpenError(errno, path);
  try {
    // Keep the old file's permissions when there is one.
    struct stat st;
    mode_t mode;
    if (stat(path.c_str(), &st) == 0) {
      // A file without write bits is read-only, as the DOS attribute was,
      // even for a user whom the system would let write it.
      if ((st.st_mode & 0222) == 0) ThrowErrno(EACCES, path);
      if (access(path.c_str(), W_OK) != 0) ThrowErrno(errno, path);
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) ThrowErrno(errno, path);
    WriteAll(fd, bytes, path);
    if (fsync(fd) != 0) ThrowErrno(errno, path);
    if (close(fd) != 0) {
      fd = -1;
      ThrowErrno(errno, path);
    }
    fd = -1;
    if (rename(temp.c_str(), path.c_str()) != 0) ThrowErrno(errno, path);
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    throw;
  }
  // Until the directory is synced a power cut can bring the old file back.
  SyncDirectory(dir);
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
