#include "platform/dos_files.h"

#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

void AppendToFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) ThrowOpenError(errno, path);
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 0222) == 0) {
    // Read-only, as the DOS attribute was, whoever runs the program.
    close(fd);
    ThrowErrno(EACCES, path);
  }
  // Under the lock no other node appends, so an entry cut short (a full
  // disk) can be taken off again and the file never holds half an entry.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  off_t length = fstat(fd, &st) == 0 ? st.st_size : -1;
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    if (length >= 0) {
      while (ftruncate(fd, length) != 0 && errno == EINTR) {
      }
    }
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, path);
}

void ReplaceFile(const std::string& linkOrPath, const std::string& bytes) {
  // A file that is a symbolic link (a node directory linking the game's
  // shared files) is replaced where the link points, keeping the link.
  std::string path = linkOrPath;
  if (char* real = realpath(linkOrPath.c_str(), nullptr)) {
    path = real;
    free(real);
  }
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  if (dir.empty()) dir = "/";
  std::string temp = dir + "/.tresk-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) ThrowOpenError(errno, path);
  try {
    // Keep the old file's permissions when there is one.
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      // A file without write bits is read-only, as the DOS attribute was,
      // even for a user whom the system would let write it.
      if ((st.st_mode & 0222) == 0) ThrowErrno(EACCES, path);
      if (access(path.c_str(), W_OK) != 0) ThrowErrno(errno, path);
      fchmod(fd, st.st_mode & 07777);
    } else {
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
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
