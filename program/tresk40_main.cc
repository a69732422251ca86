// tresk40: the door game, run by a BBS for one caller.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/terminal_console.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "monitor/call_view.h"
#include "monitor/monitor.h"
#include "monitor/monitored_platform.h"
#include "platform/dos_error.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "watch/node_sockets.h"
#include "watch/runtime_dir.h"

namespace {

constexpr char kUsage[] =
    "Usage: tresk40 [LOCAL]\n"
    "\n"
    "The Tresk door game. Run by a BBS in the node's game directory, it reads\n"
    "DOOR.CFG there and the DOOR.SYS drop file in the directory DOOR.CFG names.\n"
    "LOCAL plays a local test game without a drop file or a caller's line.\n"
    "\n"
    "Environment:\n"
    "  TRESK_COM1, TRESK_COM2  the line for COM1:/COM2: in DOOR.SYS: a device\n"
    "                          path, fd:N, telnet:N or stdio\n"
    "                          (default /dev/ttyS0 and /dev/ttyS1)\n"
    "  TRESK_CONSOLE           the sysop's terminal: a device path, or none\n"
    "                          (default: this terminal, when it is not the line)\n"
    "  TRESK_RUNTIME_DIR       where the door offers its sysop screen to\n"
    "                          tresked --watch (default $XDG_RUNTIME_DIR/tresk,\n"
    "                          else /tmp/tresk-<uid>; mode 0700)\n";

bool UsesStdio(const char* setting) {
  return setting != nullptr && tresk::LineUsesStdio(setting);
}

// The call's view, reached by the game's entry below: the entry is a plain
// function, and this is the one door of the process.
tresk::CallView* callView = nullptr;

// Shows the door to the monitor for as long as the game runs.
void WatchedGameStart(tresk::Door& door) {
  struct Shown {
    ~Shown() { callView->Attach(nullptr); }
  } shown;
  callView->Attach(&door);
  tresk::GameStart(door);
}

// The socket of this door, in a runtime directory fit for it; "" (with the
// reason on standard error) when there is none: the call plays unwatched.
std::string MonitorSocket() {
  tresk::watch::RuntimeEnv env = tresk::watch::RuntimeEnv::FromProcess();
  std::string dir = tresk::watch::DoorRuntimeDir(env);
  std::string why = tresk::watch::PrepareRuntimeDir(dir, env.uid);
  if (!why.empty()) {
    std::fprintf(stderr, "tresk40: runtime directory %s: %s; the call cannot be watched\n",
                 dir.c_str(), why.c_str());
    return "";
  }
  for (const tresk::watch::NodeSocket& socket : tresk::watch::ListSockets(dir)) {
    tresk::watch::RemoveIfStale(socket, false);
  }
  return tresk::watch::SocketPath(dir, getpid());
}

std::string HowItEnded(const tresk::Monitor& monitor) {
  if (!monitor.EndingSeen().empty()) return monitor.EndingSeen();
  if (tresk::HangupArrived()) return "the caller hung up";
  if (tresk::TerminateArrived()) return "the door was stopped";
  return "the door ended";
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
  bool stdioIsLine =
      UsesStdio(std::getenv("TRESK_COM1")) || UsesStdio(std::getenv("TRESK_COM2"));
  std::unique_ptr<tresk::Console> console;
  try {
    console = tresk::OpenConsole(std::getenv("TRESK_CONSOLE"), stdioIsLine);
  } catch (const tresk::DosError& error) {
    std::fprintf(stderr, "tresk40: console: %s; running without one\n",
                 error.detail.c_str());
    console = tresk::NewHeadlessConsole();
  }
  tresk::CallView view;
  callView = &view;
  tresk::Monitor monitor(MonitorSocket(), geteuid(), console->screen(), view);
  tresk::MonitoredConsole watchedConsole(*console, monitor);
  tresk::MonitoredWaiter watchedWaiter(*waiter, monitor);
  tresk::SysopShell sysopShell(*shell, watchedWaiter, monitor);
  tresk::Platform platform{watchedConsole, *clock, watchedWaiter, sysopShell,
                           *lines, ""};
  int status = tresk::RunDoor(platform, args, WatchedGameStart);
  monitor.CallEnded(HowItEnded(monitor));
  return status;
}
