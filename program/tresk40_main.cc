// tresk40: the door game, run by a BBS for one caller.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/deferred_console.h"
#include "console/terminal_console.h"
#include "door/door_options.h"
#include "door/door_platform.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "game/node_check.h"
#include "platform/dos_error.h"

namespace {

constexpr char kUsage[] =
    "Usage: tresk40 [LOCAL]\n"
    "       tresk40 --check   read the node's files as a call would, say what\n"
    "                         was found; exit 1 on a problem\n"
    "\n"
    "The Tresk door game. Run by a BBS in the node's game directory, it reads\n"
    "DOOR.CFG there and the DOOR.SYS drop file in the directory DOOR.CFG "
    "names.\n"
    "LOCAL plays a local test game without a drop file or a caller's line.\n"
    "\n"
    "Environment:\n"
    "  TRESK_COM1, TRESK_COM2  the line for COM1:/COM2: in DOOR.SYS: a device\n"
    "                          path, fd:N, telnet:N or stdio (default: this\n"
    "                          terminal when it was made for the door, as a\n"
    "                          BBS host does, else /dev/ttyS0 and /dev/ttyS1)\n"
    "  TRESK_DROPFILE=relaxed  read DOOR.SYS as today's hosts write it, and\n"
    "                          DOOR32.SYS; COMn up to COM99 through TRESK_COMn\n"
    "                          or TRESK_COM (fd or telnet alone: descriptor n)\n"
    "  TRESK_CONSOLE           the sysop's terminal: a device path, or none\n"
    "                          (default: this terminal, when it is not the "
    "line\n"
    "                          and, in a remote call, not one made for the "
    "door)\n";

bool UsesStdio(const char* setting) {
  return setting != nullptr && tresk::LineUsesStdio(setting);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("tresk40 4.0");
    return 0;
  }
  std::unique_ptr<tresk::Waiter> waiter = tresk::NewSignalWaiter();
  std::unique_ptr<tresk::Clock> clock = tresk::NewSystemClock();
  std::unique_ptr<tresk::Shell> shell = tresk::NewSystemShell();
  std::unique_ptr<tresk::LineOpener> lines = tresk::NewEnvironmentLineOpener();
  tresk::DoorOptions options = tresk::DoorOptionsFromEnvironment();
  if (args.size() == 1 && args[0] == "--check") {
    std::unique_ptr<tresk::SysopConsole> none = tresk::NewHeadlessConsole(*shell);
    tresk::Platform quiet{*none, *clock, *waiter, *lines, tresk::PosixFileSystem(), ""};
    std::string report;
    int status = tresk::CheckNode(quiet, options, report);
    std::fputs(report.c_str(), stdout);
    return status;
  }
  tresk::DeferredConsole console([&shell](bool remoteCall) {
    // A terminal that a host made for a remote call is the caller's line:
    // it is the console only when TRESK_CONSOLE names it (/dev/tty).
    bool stdioIsLine = UsesStdio(std::getenv("TRESK_COM1")) ||
                       UsesStdio(std::getenv("TRESK_COM2")) ||
                       (remoteCall && tresk::StdinIsOwnSessionTerminal());
    try {
      return tresk::OpenConsole(std::getenv("TRESK_CONSOLE"), stdioIsLine,
                                *shell);
    } catch (const tresk::DosError& error) {
      std::fprintf(stderr, "tresk40: console: %s; running without one\n",
                   error.detail.c_str());
      return tresk::NewHeadlessConsole(*shell);
    }
  });
  tresk::Platform platform{
      console, *clock, *waiter, *lines, tresk::PosixFileSystem(), ""};
  return tresk::RunDoor(
      platform, args, tresk::GameStart,
      [&console](bool remoteCall) { console.Choose(remoteCall); }, options);
}
