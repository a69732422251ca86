#ifndef TRESK_PLATFORM_FILE_SYSTEM_H_
#define TRESK_PLATFORM_FILE_SYSTEM_H_

// Every file operation of both programs goes through FileSystem: one POSIX
// implementation for the programs, wrappers in tests that inject faults.
// The calls are the machine's, nothing more: the DOS rules (names without
// case, text lines, appends on lines of their own, replaces through a
// temporary file, the box file's lock and journal) are built on top of it.
//
// Every call returns 0 on success or the errno of the fault; the callers
// turn an errno into a DOS error number (platform/dos_error.h), so that is
// done in one place.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tresk {

struct FileInfo {
  uint64_t size = 0;
  unsigned mode = 0;     // the permission bits (07777)
  int64_t modified = 0;  // seconds since the epoch
  bool regular = false;
  bool directory = false;
  bool device = false;  // a character or block device
  // Which file this is: equal for two names of one file.
  uint64_t fileSystemId = 0;
  uint64_t inode = 0;
};

enum class LockKind { kShared, kExclusive, kUnlock };

// One open file. Destroying it closes it, ignoring any fault; Close()
// reports one.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  // Stores up to `size` bytes from `offset` in `bytes` (replacing what it
  // held); fewer only at the end of the file.
  virtual int ReadAt(uint64_t offset, size_t size, std::string& bytes) = 0;
  // Writes all of `bytes` at `offset`. On a fault part of them may have
  // been written.
  virtual int WriteAt(uint64_t offset, std::string_view bytes) = 0;
  // Writes all of `bytes` at the end of a file opened with kAppend, in one
  // system call where the system takes them at once. On a fault part of
  // them may have been written.
  virtual int Append(std::string_view bytes) = 0;
  virtual int Truncate(uint64_t length) = 0;
  // Makes the file's bytes durable.
  virtual int Sync() = 0;
  // Waits for the lock on the whole file, or releases it. The lock is held
  // by this open file and released when it closes.
  virtual int Lock(LockKind kind) = 0;
  // Takes the lock only when it is free at once: EWOULDBLOCK when another
  // open file holds it.
  virtual int TryLock(LockKind kind) = 0;
  virtual int Stat(FileInfo& info) = 0;
  // Sets the permission bits.
  virtual int SetMode(unsigned mode) = 0;
  virtual int Close() = 0;
};

// How a file is opened: kRead and kWrite may be combined; kAppend writes
// at the end; kCreate makes a missing file (permissions 0666 less the
// umask); kTruncate empties it.
enum OpenFlags : unsigned {
  kRead = 1,
  kWrite = 2,
  kAppend = 4,
  kCreate = 8,
  kTruncate = 16,
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // On success stores the open file in `file`. Nothing waits: a file is
  // opened without blocking (O_NONBLOCK), and a FIFO or a socket, which
  // no reader of files could use without waiting, fails with ENXIO.
  virtual int Open(const std::string& path, unsigned flags,
                   std::unique_ptr<File>& file) = 0;
  // Creates a new file in `dir` named `prefix` and six more characters,
  // open for writing with the permissions a new file gets; on success
  // stores it in `file` and its path in `path`.
  virtual int CreateTemporary(const std::string& dir, const std::string& prefix,
                              std::unique_ptr<File>& file,
                              std::string& path) = 0;
  // Follows symbolic links.
  virtual int Stat(const std::string& path, FileInfo& info) = 0;
  // Describes a symbolic link itself, not what it points to.
  virtual int LinkStat(const std::string& path, FileInfo& info) = 0;
  // 0 when this process may write the file (EACCES and the like if not).
  virtual int CheckWritable(const std::string& path) = 0;
  // The names in `dir`, "." and ".." included.
  virtual int ListDirectory(const std::string& dir,
                            std::vector<std::string>& names) = 0;
  // Makes the entries of `dir` durable (after a create, rename or remove).
  virtual int SyncDirectory(const std::string& dir) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // The absolute path with every link resolved; a fault for a path that
  // does not exist.
  virtual int RealPath(const std::string& path, std::string& real) = 0;
  // The target of the symbolic link `path`.
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
};

// The machine's files. Lives for the whole program.
FileSystem& PosixFileSystem();

// The kind of file system that holds a path.
struct FileSystemKind {
  std::string name;         // "ext4", "nfs", "fuse", or "type 0x..." unknown
  unsigned long magic = 0;  // statfs's f_type
  // A network or FUSE file system, which other machines may share: its
  // locks and caches must be coherent across them.
  bool shared = false;
};

// The kind of file system of `magic` (statfs's f_type).
FileSystemKind FileSystemKindOf(unsigned long magic);
// The kind of file system that holds `path`; 0 or the errno of the fault.
int DescribeFileSystem(const std::string& path, FileSystemKind& kind);

}  // namespace tresk

#endif  // TRESK_PLATFORM_FILE_SYSTEM_H_
