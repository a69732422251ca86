#include "tests/support/started_door.h"

#include "door/output.h"
#include "door/status_lines.h"
#include "formats/text.h"

namespace tresk::testing {

StartedDoor::StartedDoor(StartedDoorOptions options)
    : fake(MorningOfTest(), "") {
  fake.platform.workDir = dir.path();
  door = std::make_unique<Door>(fake.platform);
  Door& d = *door;
  d.node.config.boardName = "Test Board";
  d.node.config.lockedSpeed = "NO";
  d.node.config.statusForeground = 15;
  d.node.config.statusBackground = 1;
  d.node.config.plainNewsFile = "news.txt";
  d.node.config.ansiNewsFile = "news.ans";
  d.node.config.inputTimeoutMinutes = options.timeout;
  CallerSession& s = d.caller;
  if (options.remote) {
    s.comPort = "1";
    s.connectSpeed = s.shownSpeed = s.portSpeed = "2400";
    s.callerName = "John Smith";
    s.callerLocation = "Springfield, IL";
    s.minutesLeftText = options.minutes;
    s.graphicsMode = options.graphics;
    d.output.line = fake.lines.Open("1", "2400");
  } else {
    s.commandTail = "LOCAL";
    s.localMode = true;
    s.comPort = "0";
    s.connectSpeed = "19200";
    s.shownSpeed = "0";
    s.callerName = "Local Test Mode";
    s.minutesLeftText = "95";
  }
  d.output.colours = FillColourTable(s.graphicsMode);
  d.sysop.hotKeys.armed = true;
  d.time.start = d.time.clock.SecondsOfDay();
  d.time.end = d.time.start + NumericValue(Trim(s.minutesLeftText)) * 60 - 240;
  d.doorName = "The Tresk";
}

bool StartedDoor::Run(const std::function<void(Door&)>& step) {
  try {
    step(*door);
  } catch (const DoorExit&) {
    return true;
  }
  // What a step left queued would go out before the door's next wait.
  FlushOutput(*door);
  return false;
}

}  // namespace tresk::testing
