#include "door/startup.h"

#include <algorithm>
#include <new>

#include "door/door.h"
#include "door/drop_file.h"
#include "door/exits.h"
#include "door/lock_waits.h"
#include "door/lockout.h"
#include "door/output.h"
#include "formats/text.h"
#include "platform/caller_terminal.h"
#include "platform/descriptors.h"
#include "platform/dos_error.h"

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

// The console is chosen once the kind of call is known, before anything is
// drawn on it: in a remote call a terminal that a host made for the door is
// the caller's.
void ChooseConsole(const ConsoleChooser& chooseConsole, bool remoteCall,
                   const CallerSession& caller) {
  if (chooseConsole) chooseConsole(remoteCall, caller);
}

// Opens the caller's line, for the caller's terminal, naming the drop
// file's line 1 when the port it gave is none the door knows.
void OpenCallersLine(Door& door, const std::string& portProblem,
                     const CallerTerminal& terminal) {
  CallerSession& session = door.caller;
  try {
    door.output.line = ForCallerTerminal(
        session.lineName.empty()
            ? door.platform.lines.Open(session.comPort, session.portSpeed)
            : door.platform.lines.OpenNamed(session.lineName,
                                            session.portSpeed),
        terminal, session.graphicsMode == "G");
  } catch (DosError& error) {
    // A signal that cut the line's connection short ends the call as
    // SIGTERM does: there is no carrier yet to lose.
    if (door.platform.waiter.TerminateSignalled() ||
        door.platform.waiter.HangupSignalled()) {
      TerminateExit(door);
    }
    if (session.comPort.empty() && !portProblem.empty()) {
      error.detail = portProblem;
    }
    throw;
  }
  door.output.lineName =
      door.platform.lines.NameOf(session.comPort, session.lineName);
  for (int fd : {door.output.line->PollFd(), door.output.line->WriteFd()}) {
    if (auto identity = IdentityOf(fd)) {
      door.output.lineFiles.push_back(*identity);
    }
  }
}

[[noreturn]] void StartUp(Door& door, const std::vector<std::string>& args,
                          const CallEntry& entry,
                          const ConsoleChooser& chooseConsole,
                          const DoorOptions& options) {
  door.sysop.screen().ClearAll();
  CallerSession& session = door.caller;
  session.commandTail = CommandTail(args);
  door.sysop.screen().SetColour(7, 0);
  door.sysop.screen().ClearAll();

  ReadDoorConfig(door.node.files, door.node.Path("DOOR.CFG"), door.node.config);
  // A settings file that cannot be used ends the call, once DOOR.CFG has
  // named the log directory for its door.err.
  if (options.settingsProblem) throw *options.settingsProblem;
  if (NumericValue(door.node.config.inputTimeoutMinutes) > 5) {
    door.node.config.inputTimeoutMinutes = "5";
  }
  std::string portProblem;
  if (session.LocalTestRun()) {
    LocalTestSetUp(session);
  } else {
    DropFileChoice dropFile = FindDropFile(
        door.node.files, door.node.workDir, door.node.config.dropFileDir,
        options.dropFile, options.dropFileMode);
    if (!dropFile.found) {
      door.failureReason =
          "tresk40: " + NoDropFileText(dropFile, options.dropFileMode) +
          " (DOOR.SYS File Not Found!); a local test run "
          "needs LOCAL";
      // Perhaps a remote call whose host wrote no drop file: a host's
      // terminal is not taken as the console for the notice.
      ChooseConsole(chooseConsole, true, session);
      MissingDropFileNotice(door);
    }
    DropFileValues values =
        ReadDropFile(door.node.files, dropFile, options.dropFileMode,
                     options.isHostSocket ? options.isHostSocket
                                          : SocketCheck(IsOpenSocket));
    ApplyDropFile(values, session);
    session.dropFile = dropFile.path;
    portProblem = values.portProblem;
  }
  ChooseConsole(chooseConsole, !session.localMode, session);
  session.portSpeed = UpperCase(door.node.config.lockedSpeed) == "NO"
                          ? session.connectSpeed
                          : door.node.config.lockedSpeed;
  door.output.colours = FillColourTable(session.graphicsMode);
  if (!session.localMode) {
    OpenCallersLine(door, portProblem, options.terminal);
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
            const CallEntry& entry, const ConsoleChooser& chooseConsole,
            const DoorOptions& options) {
  Door door(platform);
  door.lockWaits.StartCall();
  try {
    try {
      StartUp(door, args, entry, chooseConsole, options);
    } catch (const DosError& error) {
      EndAfterFailure(door, error);
    } catch (const std::bad_alloc&) {
      ErrorExit(door, {dos::kOutOfMemory, "out of memory"});
    } catch (const std::exception& error) {
      // Whatever else goes wrong still ends the call in order.
      ErrorExit(door, {dos::kIllegalFunctionCall, error.what()});
    }
  } catch (const DoorExit&) {
  }
  CloseEverything(door);
  platform.console.Flush();
  platform.console.Restore();
  // A call that ended before its line was opened cannot tell the caller's
  // stream from the sysop's: one shared with standard input or output may
  // be the caller's.
  bool lineKnown = door.caller.localMode || door.caller.LocalTestRun() ||
                   !door.output.lineName.empty();
  bool held = options.reasonMayReachCaller &&
              options.reasonMayReachCaller(door.output.lineFiles, lineKnown);
  if (options.reportReason && !held) {
    if (options.notices != nullptr) {
      for (const std::string& notice : *options.notices) {
        options.reportReason(notice);
      }
    }
    if (!door.failureReason.empty()) options.reportReason(door.failureReason);
  }
  return 0;
}

}  // namespace tresk
