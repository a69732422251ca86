#ifndef TRESK_TESTS_SUPPORT_STARTED_DOOR_H_
#define TRESK_TESTS_SUPPORT_STARTED_DOOR_H_

// A door as start-up leaves it, on the fake platform, for tests of single
// operations (ReadLine, the hot keys, the exits) without a game.

#include <functional>
#include <memory>
#include <string>

#include "door/door.h"
#include "tests/support/test_board.h"

namespace tresk::testing {

struct StartedDoorOptions {
  bool remote = true;          // a caller on COM1, else a local test run
  std::string graphics = "G";  // "G" ANSI, "M" plain
  std::string minutes = "60";  // minutes left on the BBS
  std::string timeout = "5";   // DOOR.CFG line 11
};

class StartedDoor {
 public:
  explicit StartedDoor(StartedDoorOptions options = {});

  TempDir dir;
  FakePlatform fake;
  std::unique_ptr<Door> door;

  // Runs `step`; true when it ended the door (threw DoorExit).
  bool Run(const std::function<void(Door&)>& step);

  const std::string& Sent() const { return fake.line->sent; }
  std::string Row(int row) { return fake.console.screen().RowText(row); }
  void Type(const std::string& bytes, double atSeconds = 0) {
    fake.line->Type(bytes, static_cast<int64_t>(atSeconds * 1000));
  }
  void Press(Key key, double atSeconds = 0) {
    fake.console.Press(key, static_cast<int64_t>(atSeconds * 1000));
  }
  std::string DoorLog() { return dir.Read("door.log"); }
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_STARTED_DOOR_H_
