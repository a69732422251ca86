#ifndef TRESK_FORMATS_BOX_FILE_H_
#define TRESK_FORMATS_BOX_FILE_H_

// BOX.DAT: a flat run of 175-byte records, box n at (n - 1) * 175. Bytes of
// an incomplete last record do not count. Several doors and the utility use
// the file at once: every read-modify-write holds an exclusive lock on it.
// Each record write goes through a journal beside the real file (links
// resolved; formats/box_journal.h), so one cut short by a kill is finished
// by the next use of the file on any node; a write that
// fails is undone (an append cut back, a rewrite put back as far as the
// system lets it). Each operation opens the file and closes it again.
// Failures throw DosError.

#include <functional>
#include <optional>
#include <string>

#include "formats/box_record.h"
#include "platform/file_system.h"

namespace tresk {

class BoxFile {
 public:
  // `path` is the resolved path of BOX.DAT, used through `files`.
  BoxFile(FileSystem& files, std::string path)
      : files_(files), path_(std::move(path)) {}

  bool exists() const;
  // The number of whole records; 0 when the file is missing or empty.
  long boxCount() const;
  // REQUIRES: 1 <= n <= boxCount().
  BoxRecord readBox(long n) const;

  // Calls `visit` for boxes first, first+1, ... in order, reading the file
  // in large blocks, until the last box or until `visit` returns false.
  void ForEachBox(
      long first,
      const std::function<bool(long, const BoxRecord&)>& visit) const;

  // The number of the first box owned by `callerName` (OwnedBy), if any.
  std::optional<long> FindOwnedBox(std::string_view callerName) const;

  // Creates the file, empty, when it is missing.
  void Create() const;

  // Appends `box` after the last whole record as the file stands now,
  // under the lock, and returns its number. On failure the file is cut
  // back to its old length.
  long AppendBox(const BoxRecord& box) const;

  // The same, but only while no record is owned by `callerName` (OwnedBy),
  // checked under the same lock: nothing (and nothing written) when one
  // is, so a caller renting on two nodes at once gets one box.
  std::optional<long> AppendBoxUnlessOwned(const BoxRecord& box,
                                           std::string_view callerName) const;

  // Writes the cracked form of box `n` made by `crack` from the record as
  // it stands now, under the lock, but only while that record is still
  // closed. Returns false (and writes nothing) when it has been opened.
  // REQUIRES: `crack` does not use BoxFile; it runs under the lock.
  bool CrackBox(long n,
                const std::function<BoxRecord(const BoxRecord&)>& crack) const;

  // Stores `box` as record n (1 <= n <= boxCount()), under the lock.
  void writeBox(long n, const BoxRecord& box) const;

  const std::string& path() const { return path_; }

 private:
  FileSystem& files_;
  std::string path_;
};

}  // namespace tresk

#endif  // TRESK_FORMATS_BOX_FILE_H_
