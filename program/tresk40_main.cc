// tresk40: the door game, run by a BBS for one caller.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/deferred_console.h"
#include "console/terminal_console.h"
#include "door/door_platform.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "monitor/call_view.h"
#include "monitor/monitor.h"
#include "monitor/monitor_setup.h"
#include "monitor/monitored_platform.h"
#include "platform/dos_error.h"

namespace {

constexpr char kUsage[] =
    "Usage: tresk40 [LOCAL]\n"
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
    "  TRESK_CONSOLE           the sysop's terminal: a device path, or none\n"
    "                          (default: this terminal, when it is not the "
    "line\n"
    "                          and, in a remote call, not one made for the "
    "door)\n"
    "  TRESK_RUNTIME_DIR       where the door offers its sysop screen to\n"
    "                          tresked --watch (default "
    "$XDG_RUNTIME_DIR/tresk,\n"
    "                          else /tmp/tresk-<uid>; mode 0700)\n";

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
  // The sysop's screen is offered to watchers too (tresked --watch).
  tresk::CallView view;
  tresk::Monitor monitor(tresk::DoorMonitorSocket(), geteuid(), console, view);
  tresk::MonitoredWaiter watchedWaiter(*waiter, monitor);
  tresk::MonitoredConsole watchedConsole(console, monitor, watchedWaiter);
  tresk::Platform platform{
      watchedConsole,           *clock, watchedWaiter, *lines,
      tresk::PosixFileSystem(), ""};
  int status = tresk::RunDoor(
      platform, args,
      [&view](tresk::Door& door) {
        // The monitor reads the call from the door while the game runs.
        struct Shown {
          tresk::CallView& view;
          ~Shown() { view.Attach(nullptr); }
        } shown{view};
        view.Attach(&door);
        tresk::GameStart(door);
      },
      [&console](bool remoteCall) { console.Choose(remoteCall); });
  monitor.CallEnded(tresk::HowTheCallEnded(monitor));
  return status;
}
