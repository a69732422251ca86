/*
 * Passes control back and forth between the test's thread and the thread that runs RunDoor. Run
 * hands over a step and sleeps until Entry has taken it, run it and come back to wait, or until
 * the door has ended. One mutex guards the flags and the step pointer, and one condition variable
 * announces changes in both directions.
 */
#include "tests/support/started_door.h"

#include <filesystem>
#include <vector>

#include "door/output.h"
#include "door/startup.h"

namespace tresk::testing {

StartedDoor::StartedDoor(StartedDoorOptions options) {
  config.inputTimeoutMinutes = options.timeout;
  drop.minutes = options.minutes;
  drop.graphics = options.graphics == "M" ? "NG" : "GR";
  WriteDoorFiles();
  std::vector<std::string> args;
  if (!options.remote) args.push_back("LOCAL");
  call_ = std::thread([this, args] {
    RunDoor(
        fake.platform, args, [this](Door& started) { Entry(started); }, {},
        TestCall::options);
    std::lock_guard<std::mutex> lock(mutex_);
    door = nullptr;
    ended_ = true;
    changed_.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  // Start-up may end without reaching the entry; ended_ then releases the constructor, with `door`
  // null.
  changed_.wait(lock, [this] { return waiting_ || ended_; });
  // Start-up has read the board's files; the directory is left with what
  // the steps write.
  for (const char* name : {"DOOR.CFG", "DOOR.SYS", "LOCKOUT.LST"}) {
    std::filesystem::remove(dir.File(name));
  }
}

StartedDoor::~StartedDoor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finish_ = true;
    changed_.notify_all();
  }
  // The call's thread uses this object's members, so it must finish before they are destroyed.
  call_.join();
}

void StartedDoor::Entry(Door& started) {
  started.doorName = "The Tresk";  // as the game's start names it
  std::unique_lock<std::mutex> lock(mutex_);
  door = &started;
  for (;;) {
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return step_ != nullptr || finish_; });
    if (finish_) return;
    const std::function<void(Door&)>& step = *step_;
    // Clearing the pointer shows Run that the step was taken: waiting_ alone is still true just
    // after Run sets step_.
    step_ = nullptr;
    waiting_ = false;
    lock.unlock();
    step(started);  // a DoorExit leaves the entry for RunDoor
    FlushOutput(started);
    lock.lock();
  }
}

bool StartedDoor::Run(const std::function<void(Door&)>& step) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_) return true;
  // A pointer is enough, as Run does not return while the step is still running.
  step_ = &step;
  changed_.notify_all();
  changed_.wait(lock,
                [this] { return (waiting_ && step_ == nullptr) || ended_; });
  return ended_;
}

}  // namespace tresk::testing
