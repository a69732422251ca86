#ifndef TRESK_TESTS_SUPPORT_STARTED_DOOR_H_
#define TRESK_TESTS_SUPPORT_STARTED_DOOR_H_

// A door started by the real start-up (RunDoor) on a board of the fake
// platform, for tests of single operations (ReadLine, the hot keys, the
// exits) without a game. The call runs on a thread of its own and waits in
// its entry between steps, so that a test may look at and set the door's
// state before and after each step, on the door start-up left.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "door/door.h"
#include "tests/support/test_board.h"

namespace tresk::testing {

struct StartedDoorOptions {
  bool remote = true;          // a caller on COM1, else a local test run
  std::string graphics = "G";  // the caller's mode: "G" ANSI, "M" plain
  std::string minutes = "60";  // minutes left on the BBS
  std::string timeout = "5";   // DOOR.CFG line 11
};

class StartedDoor : public TestCall {
 public:
  explicit StartedDoor(StartedDoorOptions options = {});
  // Lets a door that is still waiting return from its entry, which ends
  // the call as RunDoor ends it.
  ~StartedDoor();

  // The door between steps; null once the call has ended.
  Door* door = nullptr;

  // Runs `step` in the call; true when it ended the door (threw DoorExit).
  // What a step leaves queued goes out, as before the door's next wait.
  bool Run(const std::function<void(Door&)>& step);

  void Press(Key key, double atSeconds = 0) {
    fake.console.Press(key, static_cast<int64_t>(atSeconds * 1000));
  }
  std::string DoorLog() { return dir.Read("door.log"); }

 private:
  void Entry(Door& started);  // on the door's thread

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(Door&)>* step_ = nullptr;  // handed to the door
  bool waiting_ = false;  // the door waits in its entry for a step
  bool ended_ = false;    // RunDoor has returned
  bool finish_ = false;   // the entry is to return
  std::thread call_;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_STARTED_DOOR_H_
