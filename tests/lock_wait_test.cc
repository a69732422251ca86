// A call waiting for a lock that another node holds: what would end the
// call at any other checkpoint ends the wait too, the sysop's keys are
// served meanwhile, and inside an exit only SIGTERM gives the wait up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "boxes/box_call_state.h"
#include "boxes/crack_endings.h"
#include "door/door_log.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/box_file.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

// Another node holding `path`'s lock through an open file of its own. It
// lets go by itself after a while, so that a door that cannot end its wait
// fails the test instead of hanging it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_changed_.wait_for(lock, std::chrono::seconds(20),
                                  [this] { return done_; })) {
        flock(fd_, LOCK_UN);
        letGo_ = true;
      }
    });
  }
  ~HeldLock() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    watchdog_.join();
    close(fd_);
  }

  // True when the holder had to let go before the door's wait ended.
  bool LetGoByItself() const { return letGo_; }

 private:
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::atomic<bool> letGo_{false};
  std::thread watchdog_;
};

bool ScreenShowed(StartedDoor& t, const std::string& text) {
  for (const Screen& frame : t.fake.console.frames()) {
    for (int row = 1; row <= 25; ++row) {
      if (frame.RowText(row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

const std::string kLostCarrier = " *** Lost Carrier! ***....: ";

TEST(LockWaitTest, WhatEndsACallEndsAWaitForBoxDat) {
  struct Case {
    const char* what;
    std::function<void(StartedDoor&)> arrange;
    std::function<void(StartedDoor&)> check;
  } cases[] = {
      {"SIGTERM", [](StartedDoor& t) { t.fake.waiter.terminateAt = 1000; },
       [](StartedDoor& t) { EXPECT_EQ(t.DoorLog(), ""); }},
      {"SIGHUP", [](StartedDoor& t) { t.fake.waiter.hangupAt = 1000; },
       [](StartedDoor& t) {
         EXPECT_EQ(t.DoorLog(), kLostCarrier + "10:00:01\r\n");
       }},
      {"hang-up", [](StartedDoor& t) { t.fake.line->hangUpAt = 1000; },
       [](StartedDoor& t) {
         EXPECT_EQ(t.DoorLog(), kLostCarrier + "10:00:01\r\n");
       }},
      {"F2",
       [](StartedDoor& t) {
         t.Press({0, scan::kF2}, 1);
       },
       [](StartedDoor& t) {
         EXPECT_TRUE(ScreenShowed(t, "User returned to board."));
       }},
      {"F3",
       [](StartedDoor& t) {
         t.Press({0, scan::kF3}, 1);
       },
       [](StartedDoor& t) {
         EXPECT_EQ(t.dir.Read("lockout.lst"), "John Smith\r\n");
         EXPECT_NE(t.DoorLog().find(" * User Locked out Online.: "),
                   std::string::npos);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedDoor t;
    BoxFile box(PosixFileSystem(), t.dir.File("BOX.DAT"));
    box.AppendBox(RentedBox("Jane", "Town", "Gold", "1234"));
    c.arrange(t);
    auto started = std::chrono::steady_clock::now();
    {
      HeldLock other(t.dir.File("BOX.DAT"));
      EXPECT_TRUE(t.Run([](Door& d) {
        PrintLine(d, "Cracking...");
        BoxFile(d.node.files, d.node.Path("BOX.DAT"))
            .CrackBox(1, [](const BoxRecord& now) {
              return CrackedBox(now, "John Smith", "Springfield, IL");
            });
      }));
      EXPECT_FALSE(other.LetGoByItself());
    }
    RecordProperty(
        std::string(c.what) + "_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count()));
    // The caller had what was sent before the wait; the box is untouched.
    EXPECT_EQ(t.Sent().substr(0, 11), "Cracking...");
    EXPECT_FALSE(box.readBox(1).IsOpened());
    EXPECT_FALSE(t.dir.Exists("door.err"));
    c.check(t);
  }
}

TEST(LockWaitTest, AnExitsLogLineWaitsPastAHangUpAndIsLeftOutOnSigterm) {
  StartedDoor t;
  t.fake.line->hangUpAt = 0;
  t.fake.waiter.hangupAt = 1000;
  t.fake.waiter.terminateAt = 5000;
  {
    HeldLock other(t.dir.File("door.log"));
    EXPECT_TRUE(t.Run([](Door& d) { ReadLine(d); }));
    EXPECT_FALSE(other.LetGoByItself());
  }
  // The lost carrier's exit waited for door.log until SIGTERM, then went on
  // without its line.
  EXPECT_GE(t.fake.clock.Elapsed(), 5000);
  EXPECT_EQ(t.DoorLog(), "");
  EXPECT_FALSE(t.dir.Exists("door.err"));
  EXPECT_TRUE(t.fake.line->closed);
  EXPECT_TRUE(ScreenShowed(t, "Carrier Lost!"));
}

TEST(LockWaitTest, AnEntryWhoseWaitTheSysopEndsIsLeftOutAndF2EndsTheCall) {
  StartedDoor t;
  t.Press({0, scan::kF2}, 1);
  {
    HeldLock other(t.dir.File("door.log"));
    EXPECT_TRUE(t.Run([](Door& d) {
      LogEntry(d);
      PrintLine(d, "after the entry");
    }));
    EXPECT_FALSE(other.LetGoByItself());
  }
  EXPECT_EQ(t.DoorLog(), "");
  EXPECT_FALSE(t.dir.Exists("door.err"));
  EXPECT_TRUE(ScreenShowed(t, "User returned to board."));
}

TEST(LockWaitTest, ACracksNewsGivenUpOnAHangUpIsNotedInDoorErr) {
  StartedDoor t;
  BoxFile box(PosixFileSystem(), t.dir.File("BOX.DAT"));
  box.AppendBox(RentedBox("Jane", "Town", "Gold", "1234"));
  t.fake.waiter.hangupAt = 1000;
  {
    HeldLock other(t.dir.File("news.txt"));
    EXPECT_TRUE(t.Run([&box](Door& d) {
      BoxCall call(d);
      CrackSucceeded(call, 1, box.readBox(1));
    }));
    EXPECT_FALSE(other.LetGoByItself());
  }
  // The crack is saved; its news is not, and door.err says a failure came.
  EXPECT_TRUE(box.readBox(1).IsOpened());
  EXPECT_EQ(t.dir.Read("news.txt"), "");
  EXPECT_NE(t.dir.Read("door.err").find(" * ERROR 25 "), std::string::npos);
  EXPECT_NE(t.DoorLog().find(kLostCarrier), std::string::npos);
}

}  // namespace
}  // namespace tresk::testing
