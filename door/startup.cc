#include "door/startup.h"

#include <algorithm>
#include <new>

#include "door/door.h"
#include "door/exits.h"
#include "door/lockout.h"
#include "door/output.h"
#include "formats/text.h"
#include "platform/caller_terminal.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "platform/file_exists.h"

namespace tresk {

namespace {

void LocalLine(Screen& screen, const std::string& text) {
  screen.Write(text);
  screen.NewLine();
}

// Shown on the local screen when the BBS left no drop file.
[[noreturn]] void MissingDropFileNotice(Door& door) {
  Screen& screen = door.sysop.screen();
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
  door.sysop.console.Flush();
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

// The drop file's name: DOOR.CFG's directory and "door.sys", unless the
// command line named a drop file, or a directory that holds one.
std::string DropFileName(const Door& door) {
  const std::string& given = door.platform.options.dropFile;
  if (given.empty()) return door.node.config.dropFileDir + "door.sys";
  char last = given.back();
  if (last == '/' || last == '\\') return given + "door.sys";
  FileInfo info;
  if (door.node.files.Stat(door.node.Path(given), info) == 0 &&
      info.directory) {
    return given + "/door.sys";
  }
  return given;
}

// The console is chosen once the kind of call is known, before anything is
// drawn on it: in a remote call a terminal that a host made for the door is
// the caller's.
void ChooseConsole(const ConsoleChooser& chooseConsole, bool remoteCall) {
  if (chooseConsole) chooseConsole(remoteCall);
}

[[noreturn]] void StartUp(Door& door, const std::vector<std::string>& args,
                          const CallEntry& entry,
                          const ConsoleChooser& chooseConsole) {
  door.sysop.screen().ClearAll();
  CallerSession& session = door.caller;
  session.commandTail = CommandTail(args);
  door.sysop.screen().SetColour(7, 0);
  door.sysop.screen().ClearAll();

  ReadDoorConfig(door.node.files, door.node.Path("DOOR.CFG"), door.node.config);
  if (NumericValue(door.node.config.inputTimeoutMinutes) > 5) {
    door.node.config.inputTimeoutMinutes = "5";
  }
  if (session.LocalTestRun()) {
    LocalTestSetUp(session);
  } else {
    std::string dropFile = DropFileName(door);
    if (!FileExists(door.node.files, door.node.workDir, dropFile)) {
      ChooseConsole(chooseConsole, false);
      MissingDropFileNotice(door);
    }
    ReadDropFile(door.node.files, door.node.Path(dropFile), session);
  }
  ChooseConsole(chooseConsole, !session.localMode);
  session.portSpeed = UpperCase(door.node.config.lockedSpeed) == "NO"
                          ? session.connectSpeed
                          : door.node.config.lockedSpeed;
  door.output.colours = FillColourTable(session.graphicsMode);
  if (!session.localMode) {
    door.output.line = ForCallerTerminal(
        door.platform.lines.Open(session.comPort, session.portSpeed),
        door.platform.options.terminal, session.graphicsMode == "G");
  }
  door.sysop.hotKeys.armed = true;
  door.time.start = door.time.clock.SecondsOfDay();
  door.time.end =
      door.time.start + BoundedMinutes(session.minutesLeftText) * 60 - 240;
  LockOutCheck(door);
  entry(door);
  throw DoorExit{};  // an entry that returns ends the call as an exit would
}

}  // namespace

int RunDoor(Platform& platform, const std::vector<std::string>& args,
            const CallEntry& entry, const ConsoleChooser& chooseConsole) {
  Door door(platform);
  try {
    try {
      StartUp(door, args, entry, chooseConsole);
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
