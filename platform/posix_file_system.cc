// FileSystem on the POSIX calls. Interrupted calls are repeated; every
// other fault is handed back as its errno.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"

namespace tresk {

namespace {

// Repeats `call` while it is interrupted; 0 or the errno of its fault.
template <typename Call>
int Retried(Call call) {
  // `call` must return 0 on success and set errno otherwise. Calls that return a byte count can't
  // go through here and loop for themselves.
  for (;;) {
    if (call() == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// The mask keeps the permission, set-id and sticky bits; the file type goes into the three flags
// instead. Device and inode number together identify a file whatever path led to it.
FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.size = static_cast<uint64_t>(st.st_size);
  info.mode = st.st_mode & 07777;
  info.modified = st.st_mtime;
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
  info.fileSystemId = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  return info;
}

int Operation(LockKind kind) {
  return kind == LockKind::kShared      ? LOCK_SH
         : kind == LockKind::kExclusive ? LOCK_EX
                                        : LOCK_UN;
}

// Owns one descriptor, from construction until Close or the destructor. ReadAt and WriteAt carry
// their own offset and leave the file position alone.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) close(fd_);
  }

  // Fewer bytes with a result of 0 mean the end of the file: asking for 100 bytes at offset 0 of a
  // 70-byte file reads 70, then 0, and leaves `bytes` 70 long. After a fault `bytes` holds what
  // was read before it.
  int ReadAt(uint64_t offset, size_t size, std::string& bytes) override {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
      ssize_t n = pread(fd_, bytes.data() + done, size - done,
                        static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        bytes.resize(done);
        return errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
  }

  // Goes on after a short write, so 0 means that everything was written; after a fault a first
  // part may already be in the file. On Linux a descriptor opened with O_APPEND writes at the end
  // whatever the offset.
  int WriteAt(uint64_t offset, std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      // No progress without an errno: going on could loop forever, so it counts as a full disk.
      if (n == 0) return ENOSPC;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  // O_APPEND from Open is what puts the bytes at the end; without it they go to the descriptor's
  // file position. A short write splits the text over several calls, and only a lock keeps other
  // writers from getting in between.
  int Append(std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  int Truncate(uint64_t length) override {
    return Retried([&] { return ftruncate(fd_, static_cast<off_t>(length)); });
  }

  int Sync() override {
    // fdatasync also writes out a changed file size, which reading the data back needs, but may
    // leave out the timestamps.
    return Retried([&] { return fdatasync(fd_); });
  }

  // Blocks until the lock is free, and a signal doesn't end the wait because EINTR is repeated.
  // flock ties the lock to the open file, so two separate opens of one path exclude each other
  // even within a process.
  int Lock(LockKind kind) override {
    return Retried([&] { return flock(fd_, Operation(kind)); });
  }

  int TryLock(LockKind kind) override {
    int error = Retried([&] { return flock(fd_, Operation(kind) | LOCK_NB); });
    // Gives callers a single value to test for a held lock, also where the two errnos differ.
    return error == EAGAIN ? EWOULDBLOCK : error;
  }

  int Stat(FileInfo& info) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return errno;
    info = InfoOf(st);
    return 0;
  }

  int SetMode(unsigned mode) override {
    return fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  int Close() override {
    int fd = fd_;
    // Cleared before closing so that the destructor can't close the number again, which may by
    // then belong to another file.
    fd_ = -1;
    // The descriptor is gone even when close reports EINTR.
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int fd_;
};

class PosixFiles final : public FileSystem {
 public:
  int Open(const std::string& path, unsigned flags,
           std::unique_ptr<File>& file) override {
    // With neither kRead nor kWrite the file is opened for reading.
    int mode = (flags & kRead) && (flags & kWrite) ? O_RDWR
               : (flags & kWrite)                  ? O_WRONLY
                                                   : O_RDONLY;
    if (flags & kAppend) mode |= O_APPEND;
    if (flags & kCreate) mode |= O_CREAT;
    if (flags & kTruncate) mode |= O_TRUNC;
    int fd;
    do {
      // O_NONBLOCK keeps open from hanging on a FIFO that has no other end, so that the check
      // below gets its turn. O_CLOEXEC keeps the descriptor out of programs started later.
      fd = open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    // A FIFO (which a FIFO opened for reading never ends) or a socket is
    // no file: refused, as open refuses a socket.
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
      close(fd);
      return ENXIO;
    }
    file = std::make_unique<PosixFile>(fd);
    return 0;
  }

  int CreateTemporary(const std::string& dir, const std::string& prefix,
                      std::unique_ptr<File>& file, std::string& path) override {
    std::string name = dir + "/" + prefix + "XXXXXX";
    // mkstemp replaces the six X's in place, so `name` then holds the real path.
    int fd = mkstemp(name.data());
    if (fd < 0) return errno;
    // mkstemp makes it 0600; a new file gets 0666 less the umask.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value is put back at once. A mask of 022
    // makes the mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file = std::make_unique<PosixFile>(fd);
    path = name;
    return 0;
  }

  int Stat(const std::string& path, FileInfo& info) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    info = InfoOf(st);
    return 0;
  }

  // Describes a symbolic link itself, where Stat follows it.
  int LinkStat(const std::string& path, FileInfo& info) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno;
    info = InfoOf(st);
    return 0;
  }

  int CheckWritable(const std::string& path) override {
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
  }

  int ListDirectory(const std::string& dir,
                    std::vector<std::string>& names) override {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return errno;
    // `names` stays as it was when the directory can't be opened. The entries come in no
    // particular order and include "." and "..".
    names.clear();
    while (struct dirent* entry = readdir(d)) names.emplace_back(entry->d_name);
    closedir(d);
    return 0;
  }

  // Syncing a file doesn't make its directory entry durable; a creation or rename survives a crash
  // for sure only after this.
  int SyncDirectory(const std::string& dir) override {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = Retried([&] { return fsync(fd); });
    close(fd);
    return error;
  }

  int Rename(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& path) override {
    return unlink(path.c_str()) == 0 ? 0 : errno;
  }

  int RealPath(const std::string& path, std::string& real) override {
    // With a null buffer realpath allocates the result, which has to be freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return errno;
    real = resolved;
    free(resolved);
    return 0;
  }

  int ReadLink(const std::string& path, std::string& target) override {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    // readlink cuts a long target without saying so, so a full buffer can't be told from a cut one
    // and is refused. It adds no terminating zero either, hence the explicit length below.
    if (static_cast<size_t>(n) == sizeof buffer) return ENAMETOOLONG;
    target.assign(buffer, static_cast<size_t>(n));
    return 0;
  }
};

}  // namespace

FileSystem& PosixFileSystem() {
  // Built on the first call and shared by all callers; it holds no state of its own.
  static PosixFiles files;
  return files;
}

// An unlisted number gets its hex form as the name, 0xabcd becoming "type 0xabcd", and `shared`
// keeps its default.
FileSystemKind FileSystemKindOf(unsigned long magic) {
  struct Known {
    unsigned long magic;
    const char* name;
    bool shared;
  };
  static constexpr Known kKnown[] = {
      {0xEF53, "ext4", false},        {0x58465342, "xfs", false},
      {0x9123683E, "btrfs", false},   {0x01021994, "tmpfs", false},
      {0x794C7630, "overlay", false}, {0x2FC12FC1, "zfs", false},
      {0xF2F52010, "f2fs", false},    {0x52654973, "reiserfs", false},
      {0x3153464A, "jfs", false},     {0x4D44, "vfat", false},
      {0x2011BAB0, "exfat", false},   {0x858458F6, "ramfs", false},
      {0x6969, "nfs", true},          {0x517B, "smb", true},
      {0xFF534D42, "cifs", true},     {0xFE534D42, "smb2", true},
      {0x65735546, "fuse", true},     {0x00C36400, "ceph", true},
      {0x01021997, "9p", true},       {0x5346414F, "afs", true},
      {0x73757245, "coda", true},     {0x564C, "ncp", true},
      {0x7461636F, "ocfs2", true},    {0x01161970, "gfs2", true},
      {0x0BD00BD0, "lustre", true},   {0x20030528, "orangefs", true},
  };
  FileSystemKind kind;
  kind.magic = magic;
  for (const Known& known : kKnown) {
    if (known.magic == magic) {
      kind.name = known.name;
      kind.shared = known.shared;
      return kind;
    }
  }
  char hex[32];
  std::snprintf(hex, sizeof hex, "type 0x%lx", magic);
  kind.name = hex;
  return kind;
}

int DescribeFileSystem(const std::string& path, FileSystemKind& kind) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return errno;
  // The type of f_type varies by architecture. Where it is a signed 32-bit value, 0xFF534D42 would
  // widen to 0xFFFFFFFFFF534D42 and miss its table entry; the mask cuts it back to 32 bits.
  kind = FileSystemKindOf(static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL);
  return 0;
}

}  // namespace tresk
