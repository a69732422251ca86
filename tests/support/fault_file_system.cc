/*
 * Passes file operations to a real file system and injects the faults a test has set. Opens,
 * creations, writes, truncations, syncs, renames and removals share one counter, and the operation
 * whose number equals failAt_ fails or ends the process. Reads, locks and the size limit have
 * faults of their own that do not depend on that number. Files opened here are wrapped, so their
 * later calls come back to the same counter and settings.
 */
#include "tests/support/fault_file_system.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tresk {

// An open file of the target with the faults of its FaultFileSystem.
class FaultFile final : public File {
 public:
  FaultFile(FaultFileSystem& files, std::unique_ptr<File> target,
            std::string path)
      : files_(files), target_(std::move(target)), path_(std::move(path)) {}

  int ReadAt(uint64_t offset, size_t size, std::string& bytes) override {
    // An access error wins over a cut; a cut read succeeds with no bytes, as at the end of a file.
    if (files_.access_.Meets(path_, true)) return files_.access_.error;
    if (files_.cut_.Meets(path_, true)) {
      bytes.clear();
      return 0;
    }
    return target_->ReadAt(offset, size, bytes);
  }
  int WriteAt(uint64_t offset, std::string_view bytes) override {
    return Write(
        bytes,
        [&](std::string_view part) { return target_->WriteAt(offset, part); },
        offset);
  }
  int Append(std::string_view bytes) override {
    FileInfo info;
    // The end is needed only for the size limit. It is asked of the target directly, so it does
    // not shift the operation count.
    uint64_t end = target_->Stat(info) == 0 ? info.size : 0;
    return Write(
        bytes, [&](std::string_view part) { return target_->Append(part); },
        end);
  }
  int Truncate(uint64_t length) override {
    // Counts truncations after a failed lock attempt, even when the truncation itself is made to
    // fail.
    if (lockFailed_) ++files_.unlockedTruncates_;
    if (files_.Fails("truncate")) return files_.error_;
    return target_->Truncate(length);
  }
  int Sync() override {
    if (files_.Fails("sync")) return files_.error_;
    return target_->Sync();
  }
  int Lock(LockKind kind) override {
    return LockUnlessFailing([&] { return target_->Lock(kind); });
  }
  int TryLock(LockKind kind) override {
    return LockUnlessFailing([&] { return target_->TryLock(kind); });
  }
  int Stat(FileInfo& info) override { return target_->Stat(info); }
  int SetMode(unsigned mode) override { return target_->SetMode(mode); }
  int Close() override { return target_->Close(); }

 private:
  template <typename LockCall>
  int LockUnlessFailing(LockCall lock) {
    // Each attempt starts afresh, so a lock that succeeds on retry clears the mark.
    lockFailed_ = false;
    if (files_.LockFails(path_)) {
      lockFailed_ = true;
      return files_.lockError_;
    }
    return lock();
  }

  // Writes `bytes` with `write` (at `offset`), cut where a fault or the
  // size limit says.
  template <typename WriteCall>
  int Write(std::string_view bytes, WriteCall write, uint64_t offset) {
    size_t partial = 0;
    if (files_.Fails("write", bytes.size(), &partial)) {
      // Leaves a torn write behind: the first part really reaches the file before the error or the
      // stop.
      if (partial > 0) write(bytes.substr(0, partial));
      files_.StopIfAsked();
      return files_.error_;
    }
    const long long limit = files_.sizeLimit_;
    // With a limit of 100, 25 bytes at offset 90 leave room for 10: those are written and the call
    // returns EFBIG. A negative limit means none.
    if (limit >= 0 && static_cast<long long>(offset + bytes.size()) > limit) {
      size_t room = static_cast<long long>(offset) >= limit
                        ? 0
                        : static_cast<size_t>(limit - offset);
      if (room > 0) write(bytes.substr(0, room));
      return EFBIG;
    }
    return write(bytes);
  }

  // A reference, so the file system must outlive the files it opened.
  FaultFileSystem& files_;
  std::unique_ptr<File> target_;
  std::string path_;
  bool lockFailed_ = false;
};

bool FaultFileSystem::Fails(const char* name, size_t size, size_t* partial) {
  // Runs before every counted operation, whether or not it is the one to fail.
  if (beforeOperation) beforeOperation(name);
  ++operations_;
  // The count only grows, so the fault fires once and a retry gets through.
  if (operations_ != failAt_) return false;
  fired_ = std::to_string(operations_) + " " + name;
  // Never more than the write holds: with written_ at 10, a write of 4 bytes gives 4.
  if (partial != nullptr) *partial = std::min(written_, size);
  // A write stops later, in its caller, once the partial bytes are out; other operations stop
  // here, before touching the target.
  if (partial == nullptr) StopIfAsked();
  return true;
}

void FaultFileSystem::StopIfAsked() {
  if (!stop_) return;
  if (beforeStop) beforeStop();
  // Ends the process without destructors or exit handlers, so nothing gets tidied up, much as in a
  // crash.
  _exit(kStoppedStatus);
}

bool FaultFileSystem::LockFails(const std::string& path) const {
  return lockError_ != 0 && path.ends_with(lockSuffix_);
}

int FaultFileSystem::Open(const std::string& path, unsigned flags,
                          std::unique_ptr<File>& file) {
  // Comes before the access check, so an open refused there still takes a number.
  if (Fails("open")) return error_;
  if (access_.Meets(path, false)) return access_.error;
  std::unique_ptr<File> target;
  // The target's own errors pass through unchanged, and `file` is set only on success.
  if (int error = target_.Open(path, flags, target)) return error;
  file = std::make_unique<FaultFile>(*this, std::move(target), path);
  return 0;
}

int FaultFileSystem::CreateTemporary(const std::string& dir,
                                     const std::string& prefix,
                                     std::unique_ptr<File>& file,
                                     std::string& path) {
  if (Fails("create")) return error_;
  std::unique_ptr<File> target;
  if (int error = target_.CreateTemporary(dir, prefix, target, path)) {
    return error;
  }
  // The target has filled in `path` by now, so lock and read faults can match the temporary file
  // by its name.
  file = std::make_unique<FaultFile>(*this, std::move(target), path);
  return 0;
}

int FaultFileSystem::SyncDirectory(const std::string& dir) {
  if (Fails("sync directory")) return error_;
  return target_.SyncDirectory(dir);
}

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (Fails("rename")) return error_;
  return target_.Rename(from, to);
}

int FaultFileSystem::Remove(const std::string& path) {
  if (Fails("remove")) return error_;
  return target_.Remove(path);
}

}  // namespace tresk
