#include "formats/box_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "formats/box_journal.h"
#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

constexpr size_t kRecord = BoxRecord::kSize;
// Records read at once when walking the file: 175 KB a read keeps a check
// of 100 000 boxes to about a hundred system calls.
constexpr size_t kBlockRecords = 1024;

// BOX.DAT opened for one operation, closed (and so unlocked) on every way
// out, exceptions included.
class OpenBoxFile {
 public:
  // Throws DosError when the file cannot be opened. A file without any
  // write bit is read-only for writers, even for a user the system would
  // let write it, as the DOS attribute was.
  OpenBoxFile(const std::string& path, int flags) : path_(path) {
    bool created = false;
    fd_ = open(path.c_str(), (flags & ~O_CREAT) | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT && (flags & O_CREAT) != 0) {
      fd_ = open(path.c_str(), flags | O_CLOEXEC, 0666);
      created = fd_ >= 0;
    }
    if (fd_ < 0) ThrowErrno(errno, path_);
    struct stat st;
    int error = fstat(fd_, &st) != 0 ? errno : 0;
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error == 0 && (flags & O_ACCMODE) != O_RDONLY &&
        (st.st_mode & 0222) == 0) {
      error = EACCES;
    }
    // The journal lies beside the real file, where every node that links
    // it finds it.
    real_ = RealFilePath(path_);
    if (error == 0 && created) error = SyncDirectoryError(DirectoryOf(real_));
    if (error != 0) {
      close(fd_);
      ThrowErrno(error, path_);
    }
  }
  ~OpenBoxFile() { close(fd_); }
  OpenBoxFile(const OpenBoxFile&) = delete;
  OpenBoxFile& operator=(const OpenBoxFile&) = delete;

  // Waits for the lock (LOCK_SH or LOCK_EX, or LOCK_UN to release it).
  void Lock(int operation) {
    while (flock(fd_, operation) != 0) {
      if (errno != EINTR) Fail(errno);
    }
  }

  off_t Length() {
    struct stat st;
    if (fstat(fd_, &st) != 0) Fail(errno);
    return st.st_size;
  }

  long Count() { return static_cast<long>(Length() / kRecord); }

  // Up to `size` bytes from `offset` into `bytes`; fewer only at the end of
  // the file.
  void ReadAt(off_t offset, size_t size, std::string& bytes) {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
      ssize_t n = pread(fd_, bytes.data() + done, size - done, offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }

  // Writes all of `bytes` at `offset`; returns 0 or the errno of the fault.
  int WriteAt(const std::string& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n =
          pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return ENOSPC;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  int Sync() {
    while (fdatasync(fd_) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }

  // The journal first, then the record, then the journal goes. Returns 0 or
  // the errno of the fault; a fault leaves no journal behind.
  // REQUIRES: the exclusive lock.
  int JournaledWrite(off_t offset, const std::string& record) {
    JournalWrite write;
    write.offset = offset;
    write.oldLength = Length();
    ReadAt(offset, kRecord, write.before);
    write.record = record;
    const std::string journal = JournalPath(real_);
    const std::string dir = DirectoryOf(real_);
    int fd =
        open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    std::string entry = JournalEntry(write);
    int error = 0;
    for (size_t done = 0; done < entry.size() && error == 0;) {
      ssize_t n = pwrite(fd, entry.data() + done, entry.size() - done, done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        error = n < 0 ? errno : ENOSPC;
      else
        done += static_cast<size_t>(n);
    }
    while (error == 0 && fdatasync(fd) != 0) {
      if (errno != EINTR) error = errno;
    }
    if (close(fd) != 0 && errno != EINTR && error == 0) error = errno;
    // The journal's name must be as durable as its bytes.
    if (error == 0) error = SyncDirectoryError(dir);
    if (error == 0) error = WriteAt(record, offset);
    if (error == 0) error = Sync();
    // Once the record is synced, a journal that cannot be removed (or
    // comes back after a power cut) is harmless: it replays only onto the
    // record it wrote, and is dropped when anything was written since.
    if (unlink(journal.c_str()) == 0) SyncDirectoryError(dir);
    return error;
  }

  void Truncate(off_t length) {
    while (ftruncate(fd_, length) != 0 && errno == EINTR) {
    }
  }

  BoxRecord ReadRecord(long n) {
    std::string bytes;
    ReadAt((n - 1) * static_cast<off_t>(kRecord), kRecord, bytes);
    if (bytes.size() < kRecord) {
      throw DosError{dos::kInputPastEnd, path_ + ": input past end"};
    }
    return BoxRecord::FromBytes(bytes);
  }

  // Overwrites record n through the journal. On a fault the old bytes are
  // put back as far as the system lets us, and the fault is thrown.
  void RewriteRecord(long n, const BoxRecord& old, const BoxRecord& box) {
    off_t offset = (n - 1) * static_cast<off_t>(kRecord);
    int error = JournaledWrite(offset, box.ToBytes());
    if (error == 0) return;
    WriteAt(old.ToBytes(), offset);
    Fail(error);
  }

  // Appends `box` after the last whole record through the journal; on a
  // fault the file is cut back to `length`. Returns its number.
  long AppendRecord(const BoxRecord& box) {
    off_t length = Length();
    long count = static_cast<long>(length / kRecord);
    int error =
        JournaledWrite(count * static_cast<off_t>(kRecord), box.ToBytes());
    if (error != 0) {
      Truncate(length);
      Fail(error);
    }
    return count + 1;
  }

  // REQUIRES: the exclusive lock. Finishes the write of a journal left by a
  // process that died, or drops a journal that was never completed or that
  // anything was written after.
  void Recover() {
    const std::string journal = JournalPath(real_);
    int fd = open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return;
      Fail(errno);  // a journal that cannot be read must not be lost
    }
    std::string entry(kJournalSize + 1, '\0');
    ssize_t n;
    do {
      n = pread(fd, entry.data(), entry.size(), 0);
    } while (n < 0 && errno == EINTR);
    int readError = n < 0 ? errno : 0;
    close(fd);
    if (readError != 0) Fail(readError);
    entry.resize(static_cast<size_t>(n));
    std::optional<JournalWrite> write = ParseJournal(entry);
    if (write) {
      std::string now;
      off_t length = Length();
      if (write->offset >= 0 && write->offset <= length) {
        ReadAt(write->offset, kRecord, now);
      }
      // One left beside a BOX.DAT that was since written, removed or
      // restored from a backup is stale and dropped.
      if (!JournalStillApplies(*write, length, now)) write.reset();
    }
    if (write) {
      int error = WriteAt(write->record, write->offset);
      if (error == 0) error = Sync();
      if (error != 0) Fail(error);  // keep the journal for the next try
    }
    if (unlink(journal.c_str()) != 0 && errno != ENOENT) Fail(errno);
    if (int error = SyncDirectoryError(DirectoryOf(real_))) Fail(error);
  }

  // Removes what writers killed mid-replace left beside the real file.
  void RemoveLeftovers() { RemoveStaleTemporaries(DirectoryOf(real_)); }

  // The first box from `first` on owned by `name` (trimmed, upper-cased),
  // read in large blocks. REQUIRES: a lock.
  std::optional<long> FindOwned(std::string_view name,
                                bool (*ownedBy)(std::string_view,
                                                std::string_view)) {
    std::string block;
    for (long n = 1;;) {
      ReadAt((n - 1) * static_cast<off_t>(kRecord), kBlockRecords * kRecord,
             block);
      size_t whole = block.size() / kRecord;
      for (size_t i = 0; i < whole; ++i, ++n) {
        if (ownedBy(std::string_view(block).substr(i * kRecord, kRecord),
                    name)) {
          return n;
        }
      }
      if (whole < kBlockRecords) return std::nullopt;
    }
  }

  // Recovers through a descriptor and a lock of its own when a journal is
  // there; cheap when there is none. For operations that only read. A file
  // that cannot be written is read as it stands.
  void RecoverIfNeeded() {
    if (access(JournalPath(real_).c_str(), F_OK) != 0) return;
    try {
      OpenBoxFile writer(path_, O_RDWR);
      writer.Lock(LOCK_EX);
      writer.Recover();
    } catch (const DosError&) {
    }
  }

  void RequireRecord(long n) {
    if (n < 1 || n > Count()) {
      throw DosError{dos::kBadRecordNumber,
                     path_ + ": no box number " + std::to_string(n)};
    }
  }

  [[noreturn]] void Fail(int error) { ThrowErrno(error, path_); }

 private:
  std::string path_;
  std::string real_;  // every link resolved
  int fd_ = -1;
};

bool Missing(const DosError& error) {
  return error.number == dos::kFileNotFound;
}

// Calls `visit` with the number and bytes of boxes first, first+1, ... until
// the last whole record or until `visit` returns false. A missing file has
// no boxes.
void WalkRecords(const std::string& path, long first,
                 const std::function<bool(long, std::string_view)>& visit) {
  std::optional<OpenBoxFile> file;
  try {
    file.emplace(path, O_RDONLY);
  } catch (const DosError& error) {
    if (Missing(error)) return;
    throw;
  }
  file->RecoverIfNeeded();
  std::string block;
  for (long n = std::max(first, 1L);;) {
    // The lock is held only while reading, never while `visit` runs: a
    // visitor may wait for a caller at a paging prompt.
    file->Lock(LOCK_SH);
    file->ReadAt((n - 1) * static_cast<off_t>(kRecord), kBlockRecords * kRecord,
                 block);
    file->Lock(LOCK_UN);
    size_t whole = block.size() / kRecord;
    for (size_t i = 0; i < whole; ++i, ++n) {
      if (!visit(n, std::string_view(block).substr(i * kRecord, kRecord))) {
        return;
      }
    }
    if (whole < kBlockRecords) return;
  }
}

char UpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// OwnedBy on the bytes of a record, without building a BoxRecord; `name`
// is already trimmed and upper-cased. It keeps the check of a whole file
// of boxes free of allocations.
bool RecordOwnedBy(std::string_view record, std::string_view name) {
  std::string_view owner = record.substr(0, BoxRecord::kOwnerWidth);
  size_t begin = owner.find_first_not_of(' ');
  if (begin == std::string_view::npos) return name.empty();
  owner = owner.substr(begin, owner.find_last_not_of(' ') - begin + 1);
  if (owner.size() != name.size()) return false;
  for (size_t i = 0; i < owner.size(); ++i) {
    if (UpperByte(owner[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace

bool BoxFile::exists() const { return PathExists(path_); }

long BoxFile::boxCount() const {
  try {
    OpenBoxFile file(path_, O_RDONLY);
    file.RecoverIfNeeded();
    return file.Count();
  } catch (const DosError& error) {
    if (Missing(error)) return 0;
    throw;
  }
}

BoxRecord BoxFile::readBox(long n) const {
  OpenBoxFile file(path_, O_RDONLY);
  file.RecoverIfNeeded();
  file.Lock(LOCK_SH);
  file.RequireRecord(n);
  return file.ReadRecord(n);
}

void BoxFile::ForEachBox(
    long first,
    const std::function<bool(long, const BoxRecord&)>& visit) const {
  WalkRecords(path_, first, [&](long n, std::string_view bytes) {
    return visit(n, BoxRecord::FromBytes(bytes));
  });
}

std::optional<long> BoxFile::FindOwnedBox(std::string_view callerName) const {
  std::string name = UpperCase(Trim(callerName));
  std::optional<long> found;
  WalkRecords(path_, 1, [&](long n, std::string_view bytes) {
    if (!RecordOwnedBy(bytes, name)) return true;
    found = n;
    return false;
  });
  return found;
}

void BoxFile::Create() const {
  // Opened for reading only, so that an existing read-only file is no fault
  // here: the write that follows reports it.
  OpenBoxFile(path_, O_RDONLY | O_CREAT);
}

long BoxFile::AppendBox(const BoxRecord& box) const {
  OpenBoxFile file(path_, O_RDWR | O_CREAT);
  file.Lock(LOCK_EX);
  file.Recover();
  file.RemoveLeftovers();
  // Counted again under the lock, so two renters never share a number; an
  // incomplete last record is overwritten.
  return file.AppendRecord(box);
}

std::optional<long> BoxFile::AppendBoxUnlessOwned(
    const BoxRecord& box, std::string_view callerName) const {
  OpenBoxFile file(path_, O_RDWR | O_CREAT);
  file.Lock(LOCK_EX);
  file.Recover();
  file.RemoveLeftovers();
  if (file.FindOwned(UpperCase(Trim(callerName)), RecordOwnedBy)) {
    return std::nullopt;
  }
  return file.AppendRecord(box);
}

bool BoxFile::CrackBox(
    long n, const std::function<BoxRecord(const BoxRecord&)>& crack) const {
  OpenBoxFile file(path_, O_RDWR);
  file.Lock(LOCK_EX);
  file.Recover();
  file.RemoveLeftovers();
  file.RequireRecord(n);
  BoxRecord old = file.ReadRecord(n);
  if (old.IsOpened()) return false;
  file.RewriteRecord(n, old, crack(old));
  return true;
}

void BoxFile::writeBox(long n, const BoxRecord& box) const {
  OpenBoxFile file(path_, O_RDWR);
  file.Lock(LOCK_EX);
  file.Recover();
  file.RemoveLeftovers();
  file.RequireRecord(n);
  file.RewriteRecord(n, file.ReadRecord(n), box);
}

}  // namespace tresk
