#include "formats/box_file.h"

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

// Throws DosError for `error` met opening `path`: a FIFO or a socket is
// told as such.
[[noreturn]] void ThrowOpenError(FileSystem& files, int error,
                                 const std::string& path) {
  if (error == ENXIO) ThrowFileError(files, error, path);
  ThrowErrno(error, path);
}

// BOX.DAT opened for one operation, closed (and so unlocked) on every way
// out, exceptions included.
class OpenBoxFile {
 public:
  // `flags` are OpenFlags. Throws DosError when the file cannot be opened.
  // A file without any write bit is read-only for writers, even for a user
  // the system would let write it, as the DOS attribute was.
  OpenBoxFile(FileSystem& files, const std::string& path, unsigned flags)
      : files_(files), path_(path) {
    bool created = false;
    int error = files.Open(path, flags & ~kCreate, file_);
    if (error == ENOENT && (flags & kCreate) != 0) {
      error = files.Open(path, flags, file_);
      created = error == 0;
    }
    if (error != 0) ThrowOpenError(files, error, path_);
    FileInfo info;
    error = file_->Stat(info);
    if (error == 0 && info.directory) error = EISDIR;
    notRegular_ = error == 0 && !info.regular;
    // A device keeps no box: a write there would be acknowledged and lost.
    if (notRegular_ && (flags & kWrite) != 0) {
      throw DosError{dos::kPathFileAccessError,
                     path_ + ": a device, not a file that can keep boxes"};
    }
    if (error == 0 && (flags & kWrite) != 0 && (info.mode & 0222) == 0) {
      error = EACCES;
    }
    // The journal lies beside the real file, where every node that links
    // it finds it.
    real_ = RealFilePath(files, path_);
    if (error == 0 && created) {
      error = SyncDirectoryError(files, DirectoryOf(real_));
    }
    if (error != 0) ThrowErrno(error, path_);
  }
  OpenBoxFile(const OpenBoxFile&) = delete;
  OpenBoxFile& operator=(const OpenBoxFile&) = delete;

  // Waits for the lock, or releases it.
  void Lock(LockKind kind) {
    if (int error = file_->Lock(kind)) Fail(error);
  }

  uint64_t Length() {
    FileInfo info;
    if (int error = file_->Stat(info)) Fail(error);
    return info.size;
  }

  long Count() { return static_cast<long>(Length() / kRecord); }

  // Up to `size` bytes from `offset` into `bytes`; fewer only at the end of
  // the file.
  void ReadAt(uint64_t offset, size_t size, std::string& bytes) {
    if (notRegular_) {
      uint64_t length = Length();
      size =
          offset >= length
              ? 0
              : static_cast<size_t>(std::min<uint64_t>(size, length - offset));
    }
    if (int error = file_->ReadAt(offset, size, bytes)) Fail(error);
  }

  // The journal first, then the record, then the journal goes. Returns 0 or
  // the errno of the fault, and in `failed` the file it was met on; a
  // fault leaves no journal behind. REQUIRES: the exclusive lock.
  int JournaledWrite(uint64_t offset, const std::string& record,
                     std::string& failed) {
    JournalWrite write;
    write.offset = static_cast<off_t>(offset);
    write.oldLength = static_cast<off_t>(Length());
    ReadAt(offset, kRecord, write.before);
    write.record = record;
    const std::string journal = JournalPath(real_);
    const std::string dir = DirectoryOf(real_);
    std::unique_ptr<File> file;
    failed = journal;
    int error = files_.Open(journal, kWrite | kCreate | kTruncate, file);
    if (error != 0) return error;
    error = file->WriteAt(0, JournalEntry(write));
    if (error == 0) error = file->Sync();
    if (int closeError = file->Close(); error == 0) error = closeError;
    // The journal's name must be as durable as its bytes.
    if (error == 0) error = SyncDirectoryError(files_, dir);
    if (error == 0) {
      failed = path_;
      error = file_->WriteAt(offset, record);
    }
    if (error == 0) error = file_->Sync();
    // Once the record is synced, a journal that cannot be removed (or
    // comes back after a power cut) is harmless: it replays only onto the
    // record it wrote, and is dropped when anything was written since.
    if (files_.Remove(journal) == 0) SyncDirectoryError(files_, dir);
    return error;
  }

  BoxRecord ReadRecord(long n) {
    std::string bytes;
    ReadAt((n - 1) * static_cast<uint64_t>(kRecord), kRecord, bytes);
    return BoxRecord::FromBytes(bytes, path_);
  }

  // Overwrites record n through the journal. On a fault the old bytes are
  // put back as far as the system lets us, and the fault is thrown.
  void RewriteRecord(long n, const BoxRecord& old, const BoxRecord& box) {
    uint64_t offset = (n - 1) * static_cast<uint64_t>(kRecord);
    std::string failed;
    int error = JournaledWrite(offset, box.ToBytes(), failed);
    if (error == 0) return;
    file_->WriteAt(offset, old.ToBytes());
    ThrowErrno(error, failed);
  }

  // Appends `box` after the last whole record through the journal; on a
  // fault the file is cut back to `length`. Returns its number.
  long AppendRecord(const BoxRecord& box) {
    uint64_t length = Length();
    long count = static_cast<long>(length / kRecord);
    std::string failed;
    int error = JournaledWrite(count * static_cast<uint64_t>(kRecord),
                               box.ToBytes(), failed);
    if (error != 0) {
      file_->Truncate(length);
      ThrowErrno(error, failed);
    }
    return count + 1;
  }

  // The journal's bytes (up to one more than a whole entry) into `entry`;
  // false when there is no journal. A journal that is gone, or stale under
  // its open file, is looked up afresh: not there means no journal (a
  // shared file system may say either for one another node just removed).
  // Faults name the journal.
  bool ReadJournalEntry(const std::string& journal, std::string& entry) {
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
      std::unique_ptr<File> file;
      int error = files_.Open(journal, kRead, file);
      if (error == 0) error = file->ReadAt(0, kJournalSize + 1, entry);
      if (error == 0) return true;
      if (error != ENOENT && error != ESTALE) {
        ThrowOpenError(files_, error, journal);
      }
      FileInfo info;
      int lookUp = files_.LinkStat(journal, info);
      if (lookUp == ENOENT || lookUp == ESTALE) return false;
      if (attempt == kAttempts) ThrowErrno(error, journal);
    }
  }

  // REQUIRES: the exclusive lock. Finishes the write of a journal left by a
  // process that died, or drops a journal that was never completed or that
  // anything was written after.
  void Recover() {
    const std::string journal = JournalPath(real_);
    std::string entry;
    // A journal that cannot be read must not be lost: the fault fails.
    if (!ReadJournalEntry(journal, entry)) return;
    std::optional<JournalWrite> write = ParseJournal(entry);
    if (write) {
      std::string now;
      uint64_t length = Length();
      if (write->offset >= 0 &&
          static_cast<uint64_t>(write->offset) <= length) {
        ReadAt(static_cast<uint64_t>(write->offset), kRecord, now);
      }
      // One left beside a BOX.DAT that was since written, removed or
      // restored from a backup is stale and dropped.
      if (!JournalStillApplies(*write, static_cast<off_t>(length), now)) {
        write.reset();
      }
    }
    if (write) {
      int error =
          file_->WriteAt(static_cast<uint64_t>(write->offset), write->record);
      if (error == 0) error = file_->Sync();
      if (error != 0) Fail(error);  // keep the journal for the next try
    }
    if (int error = files_.Remove(journal); error != 0 && error != ENOENT) {
      ThrowErrno(error, journal);
    }
    if (int error = SyncDirectoryError(files_, DirectoryOf(real_))) Fail(error);
  }

  // Removes what writers killed mid-replace left beside the real file.
  void RemoveLeftovers() { RemoveStaleTemporaries(files_, DirectoryOf(real_)); }

  // The first box owned by `upperName` (trimmed, upper-cased), read in
  // large blocks. REQUIRES: a lock.
  std::optional<long> FindOwned(std::string_view upperName) {
    std::string block;
    for (long n = 1;;) {
      ReadAt((n - 1) * static_cast<uint64_t>(kRecord), kBlockRecords * kRecord,
             block);
      if (std::optional<size_t> i = FirstOwnedRecord(block, upperName)) {
        return n + static_cast<long>(*i);
      }
      size_t whole = WholeRecords(block);
      if (whole < kBlockRecords) return std::nullopt;
      n += static_cast<long>(whole);
    }
  }

  // Recovers through a file and a lock of its own when a journal is there;
  // cheap when there is none. For operations that only read. A file that
  // cannot be written is read as it stands.
  void RecoverIfNeeded() {
    if (!PathExists(files_, JournalPath(real_))) return;
    try {
      OpenBoxFile writer(files_, path_, kRead | kWrite);
      writer.Lock(LockKind::kExclusive);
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
  FileSystem& files_;
  std::string path_;
  std::string real_;  // every link resolved
  std::unique_ptr<File> file_;
  bool notRegular_ = false;  // a device: read only up to its size
};

bool Missing(const DosError& error) {
  return error.number == dos::kFileNotFound;
}

// Calls `visit` with the number and bytes of boxes first, first+1, ... until
// the last whole record or until `visit` returns false. A missing file has
// no boxes.
void WalkRecords(FileSystem& files, const std::string& path, long first,
                 const std::function<bool(long, std::string_view)>& visit) {
  std::optional<OpenBoxFile> file;
  try {
    file.emplace(files, path, kRead);
  } catch (const DosError& error) {
    if (Missing(error)) return;
    throw;
  }
  file->RecoverIfNeeded();
  std::string block;
  for (long n = std::max(first, 1L);;) {
    // The lock is held only while reading, never while `visit` runs: a
    // visitor may wait for a caller at a paging prompt.
    file->Lock(LockKind::kShared);
    file->ReadAt((n - 1) * static_cast<uint64_t>(kRecord),
                 kBlockRecords * kRecord, block);
    file->Lock(LockKind::kUnlock);
    size_t whole = WholeRecords(block);
    for (size_t i = 0; i < whole; ++i, ++n) {
      if (!visit(n, RecordBytes(block, i))) return;
    }
    if (whole < kBlockRecords) return;
  }
}

}  // namespace

bool BoxFile::exists() const { return PathExists(files_, path_); }

long BoxFile::boxCount() const {
  try {
    OpenBoxFile file(files_, path_, kRead);
    file.RecoverIfNeeded();
    return file.Count();
  } catch (const DosError& error) {
    if (Missing(error)) return 0;
    throw;
  }
}

BoxRecord BoxFile::readBox(long n) const {
  OpenBoxFile file(files_, path_, kRead);
  file.RecoverIfNeeded();
  file.Lock(LockKind::kShared);
  file.RequireRecord(n);
  return file.ReadRecord(n);
}

void BoxFile::ForEachBox(
    long first,
    const std::function<bool(long, const BoxRecord&)>& visit) const {
  WalkRecords(files_, path_, first, [&](long n, std::string_view bytes) {
    return visit(n, BoxRecord::FromBytes(bytes, path_));
  });
}

std::optional<long> BoxFile::FindOwnedBox(std::string_view callerName) const {
  std::string name = UpperCase(Trim(callerName));
  std::optional<long> found;
  WalkRecords(files_, path_, 1, [&](long n, std::string_view bytes) {
    if (!FirstOwnedRecord(bytes, name)) return true;
    found = n;
    return false;
  });
  return found;
}

void BoxFile::Create() const {
  // Opened for reading only, so that an existing read-only file is no fault
  // here: the write that follows reports it.
  OpenBoxFile(files_, path_, kRead | kCreate);
}

long BoxFile::AppendBox(const BoxRecord& box) const {
  OpenBoxFile file(files_, path_, kRead | kWrite | kCreate);
  file.Lock(LockKind::kExclusive);
  file.Recover();
  file.RemoveLeftovers();
  // Counted again under the lock, so two renters never share a number; an
  // incomplete last record is overwritten.
  return file.AppendRecord(box);
}

std::optional<long> BoxFile::AppendBoxUnlessOwned(
    const BoxRecord& box, std::string_view callerName) const {
  OpenBoxFile file(files_, path_, kRead | kWrite | kCreate);
  file.Lock(LockKind::kExclusive);
  file.Recover();
  file.RemoveLeftovers();
  if (file.FindOwned(UpperCase(Trim(callerName)))) {
    return std::nullopt;
  }
  return file.AppendRecord(box);
}

bool BoxFile::CrackBox(
    long n, const std::function<BoxRecord(const BoxRecord&)>& crack) const {
  OpenBoxFile file(files_, path_, kRead | kWrite);
  file.Lock(LockKind::kExclusive);
  file.Recover();
  file.RemoveLeftovers();
  file.RequireRecord(n);
  BoxRecord old = file.ReadRecord(n);
  if (old.IsOpened()) return false;
  file.RewriteRecord(n, old, crack(old));
  return true;
}

void BoxFile::writeBox(long n, const BoxRecord& box) const {
  OpenBoxFile file(files_, path_, kRead | kWrite);
  file.Lock(LockKind::kExclusive);
  file.Recover();
  file.RemoveLeftovers();
  file.RequireRecord(n);
  file.RewriteRecord(n, file.ReadRecord(n), box);
}

}  // namespace tresk
