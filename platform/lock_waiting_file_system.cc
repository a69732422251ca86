/*
 * Wraps the files of another file system so that waiting for a lock becomes a loop of non-blocking
 * tries with a caller's pause between them. Open and CreateTemporary let the inner file system do
 * the work, then wrap the resulting file. Once a pause ends the wait, its errno sticks to that
 * file and answers every later call.
 */
#include "platform/lock_waiting_file_system.h"

#include <algorithm>
#include <cerrno>

namespace tresk {

namespace {

class LockWaitingFile final : public File {
 public:
  LockWaitingFile(std::unique_ptr<File> file, std::string path, bool append,
                  LockWaitPause& pause)
      : file_(std::move(file)),
        path_(std::move(path)),
        append_(append),
        pause_(pause) {}

  int ReadAt(uint64_t offset, size_t size, std::string& bytes) override {
    if (givenUp_) return givenUp_;
    return file_->ReadAt(offset, size, bytes);
  }
  int WriteAt(uint64_t offset, std::string_view bytes) override {
    if (givenUp_) return givenUp_;
    return file_->WriteAt(offset, bytes);
  }
  int Append(std::string_view bytes) override {
    if (givenUp_) return givenUp_;
    return file_->Append(bytes);
  }
  int Truncate(uint64_t length) override {
    if (givenUp_) return givenUp_;
    return file_->Truncate(length);
  }
  int Sync() override {
    if (givenUp_) return givenUp_;
    return file_->Sync();
  }
  // Taking a lock tries first, so a free lock or a real fault returns without touching the pause.
  // Unlocking goes straight through, since a release has nothing to wait for.
  int Lock(LockKind kind) override {
    if (givenUp_) return givenUp_;
    if (kind == LockKind::kUnlock) return file_->Lock(kind);
    int error = file_->TryLock(kind);
    if (error != EWOULDBLOCK) return error;
    LockWait wait{path_, append_, 1};
    // Declared before WaitBegins so that WaitEnds runs on each way out, also when Pause throws.
    struct Ends {
      LockWaitPause& pause;
      ~Ends() { pause.WaitEnds(); }
    } ends{pause_};
    pause_.WaitBegins(wait);
    for (;;) {
      if (int stop = pause_.Pause(wait)) {
        givenUp_ = stop;
        return stop;
      }
      error = file_->TryLock(kind);
      if (error != EWOULDBLOCK) return error;
      ++wait.tries;
    }
  }
  int TryLock(LockKind kind) override {
    if (givenUp_) return givenUp_;
    return file_->TryLock(kind);
  }
  int Stat(FileInfo& info) override {
    if (givenUp_) return givenUp_;
    return file_->Stat(info);
  }
  int SetMode(unsigned mode) override {
    if (givenUp_) return givenUp_;
    return file_->SetMode(mode);
  }
  int Close() override {
    // The inner file is closed even after a wait was given up, or its descriptor would stay open;
    // the errno of the wait then hides that of the close.
    int error = file_->Close();
    return givenUp_ ? givenUp_ : error;
  }

 private:
  std::unique_ptr<File> file_;
  std::string path_;
  bool append_;
  LockWaitPause& pause_;
  int givenUp_ = 0;
};

}  // namespace

int LockPauseMilliseconds(const LockWait& wait) {
  constexpr int kLongest = 200;
  // One try gives 2 << 1 = 4 ms, six give 128, and seven give 256, cut to 200. The clamp keeps the
  // shift in range however long the wait lasts.
  return std::min(kLongest, 2 << std::clamp(wait.tries, 1, 7));
}

int LockWaitingFileSystem::Open(const std::string& path, unsigned flags,
                                std::unique_ptr<File>& file) {
  std::unique_ptr<File> opened;
  if (int error = files_.Open(path, flags, opened)) return error;
  file = std::make_unique<LockWaitingFile>(std::move(opened), path,
                                           (flags & kAppend) != 0, *pause_);
  return 0;
}

int LockWaitingFileSystem::CreateTemporary(const std::string& dir,
                                           const std::string& prefix,
                                           std::unique_ptr<File>& file,
                                           std::string& path) {
  std::unique_ptr<File> created;
  if (int error = files_.CreateTemporary(dir, prefix, created, path)) {
    return error;
  }
  // `path` is already the finished name here, as the inner call has filled it in.
  file = std::make_unique<LockWaitingFile>(std::move(created), path, false,
                                           *pause_);
  return 0;
}

}  // namespace tresk
