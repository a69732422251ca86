#ifndef TRESK_PLATFORM_LOCK_WAITING_FILE_SYSTEM_H_
#define TRESK_PLATFORM_LOCK_WAITING_FILE_SYSTEM_H_

// A file system whose lock waits can be ended: a lock held elsewhere is
// tried again and again, and between the tries the program's own pause
// runs, which sleeps a little on what may end the wait (signals, the
// caller's line, the sysop's keys) and says whether to go on. The wait
// itself has no bound, as a lock wait has none.

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tresk {

// The lock being waited for.
struct LockWait {
  const std::string& path;  // the file as it was opened
  bool append = false;      // opened with kAppend: an entry waits to go out
  int tries = 0;            // how often the lock was found held so far
};

// How long a pause sleeps at most: a few milliseconds after the first try,
// twice as long after each further one, and a fifth of a second from the
// eighth on. A short hold is taken up soon after it ends, and a long one
// costs five wake-ups a second.
int LockPauseMilliseconds(const LockWait& wait);

class LockWaitPause {
 public:
  virtual ~LockWaitPause() = default;

  // The lock was found held: the wait starts.
  virtual void WaitBegins(const LockWait& /*wait*/) {}
  // Sleeps a short while (a fraction of a second) unless something ends
  // the wait sooner. 0 to try the lock again; an errno gives the wait up,
  // and Lock() returns it. May also throw, which leaves the file unlocked.
  virtual int Pause(const LockWait& wait) = 0;
  // The wait is over: the lock was taken or the wait given up.
  virtual void WaitEnds() {}
};

// Every file opened through `files` waits for a lock through `pause`. A
// file whose lock wait was given up is of no more use: every later call on
// it returns the same errno, so nothing is read or written without the lock
// it waited for.
class LockWaitingFileSystem final : public FileSystem {
 public:
  LockWaitingFileSystem(FileSystem& files, LockWaitPause& pause)
      : files_(files), pause_(&pause) {}

  // The pause of the waits that start from now on.
  void set_pause(LockWaitPause& pause) { pause_ = &pause; }

  int Open(const std::string& path, unsigned flags,
           std::unique_ptr<File>& file) override;
  int CreateTemporary(const std::string& dir, const std::string& prefix,
                      std::unique_ptr<File>& file, std::string& path) override;
  int Stat(const std::string& path, FileInfo& info) override {
    return files_.Stat(path, info);
  }
  int LinkStat(const std::string& path, FileInfo& info) override {
    return files_.LinkStat(path, info);
  }
  int CheckWritable(const std::string& path) override {
    return files_.CheckWritable(path);
  }
  int ListDirectory(const std::string& dir,
                    std::vector<std::string>& names) override {
    return files_.ListDirectory(dir, names);
  }
  int SyncDirectory(const std::string& dir) override {
    return files_.SyncDirectory(dir);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return files_.Rename(from, to);
  }
  int Remove(const std::string& path) override { return files_.Remove(path); }
  int RealPath(const std::string& path, std::string& real) override {
    return files_.RealPath(path, real);
  }
  int ReadLink(const std::string& path, std::string& target) override {
    return files_.ReadLink(path, target);
  }

 private:
  FileSystem& files_;
  LockWaitPause* pause_;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_LOCK_WAITING_FILE_SYSTEM_H_
