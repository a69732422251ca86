#ifndef TRESK_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_
#define TRESK_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_

// A FileSystem that passes every call to another one and injects faults:
// operation N fails with a chosen errno (after writing part of its bytes,
// if it is a write), or stops the process there as a kill would; files
// may not grow past a limit, as on a full disk; locks fail. Operations are
// the calls that open, write, cut, sync, rename or remove, counted from 1;
// reads and stats pass uncounted.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/file_system.h"

namespace tresk {

class FaultFileSystem final : public FileSystem {
 public:
  // The status of a process stopped by a fault.
  static constexpr int kStoppedStatus = 77;

  explicit FaultFileSystem(FileSystem& target) : target_(target) {}

  // Operation `n` fails with `error`. A write writes its first `written`
  // bytes before it fails. With `stop`, the process ends there instead
  // (_exit with kStoppedStatus, after those bytes): use it only in a
  // forked child.
  void FailAt(long n, int error, size_t written = 0, bool stop = false) {
    failAt_ = n;
    error_ = error;
    written_ = written;
    stop_ = stop;
  }
  // No file may grow past `bytes`: a write across it is cut there and
  // fails with EFBIG (disk full).
  void LimitFileSize(long long bytes) { sizeLimit_ = bytes; }
  // Every lock of a file whose path ends with `suffix` ("" for every file)
  // fails with `error`.
  void FailLocks(int error, std::string suffix = "") {
    lockError_ = error;
    lockSuffix_ = std::move(suffix);
  }

  // The next `times` opens (or, with `reads`, reads) of a file whose path
  // ends with `suffix` fail with `error`, uncounted: what a shared file
  // system may answer for a file another machine has just replaced or
  // removed (ENOENT, ESTALE).
  void FailAccess(std::string suffix, int error, int times, bool reads) {
    access_ = {std::move(suffix), error, times, reads};
  }
  // The next `times` reads of a file whose path ends with `suffix` find it
  // ending where they begin, as one replaced by a shorter file would.
  void CutReads(std::string suffix, int times) {
    cut_ = {std::move(suffix), 0, times, true};
  }

  // Runs just before a stopping fault ends the process (e.g. to report
  // what the caller had received).
  std::function<void()> beforeStop;
  // Runs before each counted operation with its name ("open", "write",
  // "rename", ...), e.g. to hold a writer there.
  std::function<void(const std::string& name)> beforeOperation;

  // The operations counted so far.
  long operations() const { return operations_; }
  // "N name" of the operation that failed, or "" while none has.
  const std::string& fired() const { return fired_; }
  // The number of times a file whose lock failed was cut.
  int unlockedTruncates() const { return unlockedTruncates_; }

  int Open(const std::string& path, unsigned flags,
           std::unique_ptr<File>& file) override;
  int CreateTemporary(const std::string& dir, const std::string& prefix,
                      std::unique_ptr<File>& file, std::string& path) override;
  int Stat(const std::string& path, FileInfo& info) override {
    return target_.Stat(path, info);
  }
  int LinkStat(const std::string& path, FileInfo& info) override {
    return target_.LinkStat(path, info);
  }
  int CheckWritable(const std::string& path) override {
    return target_.CheckWritable(path);
  }
  int ListDirectory(const std::string& dir,
                    std::vector<std::string>& names) override {
    return target_.ListDirectory(dir, names);
  }
  int SyncDirectory(const std::string& dir) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int RealPath(const std::string& path, std::string& real) override {
    return target_.RealPath(path, real);
  }
  int ReadLink(const std::string& path, std::string& target) override {
    return target_.ReadLink(path, target);
  }

 private:
  friend class FaultFile;

  // Counts one operation; true when it must fail. A write of `size` bytes
  // learns in `partial` how many go through first.
  bool Fails(const char* name, size_t size = 0, size_t* partial = nullptr);
  // Where a stopping fault ends the process, after its partial write.
  void StopIfAsked();
  bool LockFails(const std::string& path) const;

  // A fault on `times` accesses of files whose paths end with `suffix`.
  struct AccessFault {
    std::string suffix;
    int error = 0;
    int times = 0;
    bool reads = false;
    // True (and one time fewer) when an access of `path` meets it.
    bool Meets(const std::string& path, bool read) {
      if (times <= 0 || read != reads || !path.ends_with(suffix)) return false;
      --times;
      return true;
    }
  };

  FileSystem& target_;
  long operations_ = 0;
  long failAt_ = -1;
  int error_ = 0;
  size_t written_ = 0;
  bool stop_ = false;
  long long sizeLimit_ = -1;
  int lockError_ = 0;
  std::string lockSuffix_;
  std::string fired_;
  int unlockedTruncates_ = 0;
  AccessFault access_;
  AccessFault cut_;
};

}  // namespace tresk

#endif  // TRESK_TESTS_SUPPORT_FAULT_FILE_SYSTEM_H_
