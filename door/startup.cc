#include "door/startup.h"

#include <algorithm>
#include <new>

#include "door/door.h"
#include "door/exits.h"
#include "door/lockout.h"
#include "door/output.h"
#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/file_exists.h"

namespace tresk {

namespace {

void LocalLine(Screen& screen, const std::string& text) {
  screen.Write(text);
  screen.NewLine();
}

// Shown on the local screen when the BBS left no drop file.
[[noreturn]] void MissingDropFileNotice(Door& door) {
  Screen& screen = door.screen();
  screen.ClearAll();
  screen.SetColour(14, 0);
  LocalLine(screen, "");
  LocalLine(screen, "------------------------");
  LocalLine(screen, "DOOR.SYS File Not Found!");
  LocalLine(screen, "------------------------");
  screen.SetColour(15, 0);
  LocalLine(screen, "");
  LocalLine(screen,
            "Local mode operation must have the command line option: LOCAL");
  LocalLine(screen, "Example: TRESK40 LOCAL");
  LocalLine(screen, "");
  LocalLine(screen, "Please Wait, 8 second delay...");
  Pause(door, 8);
  screen.ClearAll();
  door.console().Flush();
  throw DoorExit{};
}

// The drop file's minutes as a number the clock can work with: a BBS that
// writes 1e400 for "no limit" gets a year, not an overflow.
double BoundedMinutes(const std::string& text) {
  constexpr double kYear = 366.0 * 24 * 60;
  return std::clamp(NumericValue(Trim(text)), -kYear, kYear);
}

void LocalTestSetUp(CallerSession& session) {
  session.localMode = true;
  session.minutesLeftText = "95";
  session.connectSpeed = "19200";
  session.comPort = "0";
  session.callerName = "Local Test Mode";
  session.shownSpeed = "0";
}

[[noreturn]] void StartUp(Door& door, const std::vector<std::string>& args,
                          CallEntry entry) {
  Screen& screen = door.screen();
  screen.ClearAll();
  CallerSession& session = door.session;
  session.commandTail = CommandTail(args);
  screen.SetColour(7, 0);
  screen.ClearAll();

  ReadDoorConfig(door.platform.files, door.Path("DOOR.CFG"), door.config);
  if (NumericValue(door.config.inputTimeoutMinutes) > 5) {
    door.config.inputTimeoutMinutes = "5";
  }
  if (session.LocalTestRun()) {
    LocalTestSetUp(session);
  } else {
    std::string dropFile = door.config.dropFileDir + "door.sys";
    if (!FileExists(door.platform.files, door.platform.workDir, dropFile)) {
      MissingDropFileNotice(door);
    }
    ReadDropFile(door.platform.files, door.Path(dropFile), session);
  }
  if (session.comPort == "1") {
    session.modemControlPort = 0x3FC;
    session.modemStatusPort = 0x3FE;
  } else if (session.comPort == "2") {
    session.modemControlPort = 0x2FC;
    session.modemStatusPort = 0x2FE;
  }
  session.portSpeed = UpperCase(door.config.lockedSpeed) == "NO"
                          ? session.connectSpeed
                          : door.config.lockedSpeed;
  door.colours = FillColourTable(session.graphicsMode);
  if (!session.localMode) {
    door.line = door.platform.lines.Open(session.comPort, session.portSpeed);
  }
  door.hotKeys.armed = true;
  session.sessionStart = door.clock.SecondsOfDay();
  session.sessionEnd = session.sessionStart +
                       BoundedMinutes(session.minutesLeftText) * 60 - 240;
  LockOutCheck(door);
  entry(door);
  throw DoorExit{};  // an entry that returns ends the call as an exit would
}

}  // namespace

int RunDoor(Platform& platform, const std::vector<std::string>& args,
            CallEntry entry) {
  Door door(platform);
  try {
    try {
      StartUp(door, args, entry);
    } catch (const DosError& error) {
      ErrorExit(door, error.number);
    } catch (const std::bad_alloc&) {
      ErrorExit(door, dos::kOutOfMemory);
    } catch (const std::exception&) {
      // Whatever else goes wrong still ends the call in order.
      ErrorExit(door, dos::kIllegalFunctionCall);
    }
  } catch (const DoorExit&) {
  }
  CloseEverything(door);
  platform.console.Flush();
  platform.console.Restore();
  return 0;
}

}  // namespace tresk
