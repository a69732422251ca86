// tresk40: the door game, run by a BBS for one caller.

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/deferred_console.h"
#include "console/terminal_console.h"
#include "door/door_options.h"
#include "door/door_platform.h"
#include "door/line_and_console.h"
#include "door/startup.h"
#include "game/game_start.h"
#include "game/node_check.h"
#include "monitor/call_view.h"
#include "monitor/monitor.h"
#include "monitor/monitor_setup.h"
#include "monitor/monitored_platform.h"
#include "platform/descriptors.h"
#include "platform/dos_error.h"
#include "platform/line.h"
#include "platform/terminal_reader.h"
#include "tresk_version.h"

namespace {

// How long --check waits for a host to read its report, as a call waits
// for its last screen.
constexpr int kReportReadMilliseconds = 2000;

constexpr char kUsage[] =
    "Usage: tresk40 [--settings PATH] [--dropfile PATH] [--line VALUE] "
    "[LOCAL]\n"
    "       tresk40 [--settings PATH] [--dropfile PATH] [--line VALUE] "
    "--check\n"
    "\n"
    "The Tresk door game. Run by a BBS in the node's game directory, it reads\n"
    "DOOR.CFG there and the DOOR.SYS drop file in the directory DOOR.CFG "
    "names.\n"
    "LOCAL plays a local test game without a drop file or a caller's line.\n"
    "\n"
    "Options (before LOCAL; after -- every word is part of the tail):\n"
    "  --dropfile PATH         the drop file for this call, or the directory\n"
    "                          that holds it, instead of DOOR.CFG's line 1\n"
    "  --line VALUE            the caller's line for this call, whatever port\n"
    "                          DOOR.SYS names: any value of TRESK_COM1, or\n"
    "                          tcp:HOST:PORT to connect to a port the BBS\n"
    "                          listens on\n"
    "  --settings PATH         the settings file, instead of tresk40.ini in\n"
    "                          this directory\n"
    "  --check                 read the node's files as a call would, say "
    "what\n"
    "                          was found; exit 1 on a problem\n"
    "  --help, --version       this text; the version\n"
    "\n"
    "Environment:\n"
    "  TRESK_COM1, TRESK_COM2  the line for COM1:/COM2: in DOOR.SYS: a device\n"
    "                          path, fd:N, telnet:N or stdio (default: this\n"
    "                          terminal when it was made for the door, as a\n"
    "                          BBS host does, else /dev/ttyS0 and /dev/ttyS1)\n"
    "  TRESK_DROPFILE=relaxed  read DOOR.SYS as today's hosts write it, and\n"
    "                          DOOR32.SYS; COMn up to COM99 through "
    "TRESK_COMn\n"
    "                          or TRESK_COM (fd or telnet alone: descriptor "
    "n)\n"
    "  TRESK_CONSOLE           the sysop's terminal: a device path, or none\n"
    "                          (default: this terminal, when it is not the "
    "line\n"
    "                          and, in a remote call, not one made for the "
    "door)\n"
    "  TRESK_TERMINAL          classic (default) or modern: DEL is a\n"
    "                          backspace and, with ANSI, each form feed also\n"
    "                          homes the cursor and erases the screen\n"
    "  TRESK_CHARSET           cp437 (default) or utf8: the caller's terminal\n"
    "                          takes and sends UTF-8\n"
    "  TRESK_INPUT             utf8: what the caller types is UTF-8, whatever\n"
    "                          is sent (cp437, the default: as TRESK_CHARSET)\n"
    "  TRESK_RUNTIME_DIR       where the door offers its sysop screen to\n"
    "                          tresked --watch (default "
    "$XDG_RUNTIME_DIR/tresk,\n"
    "                          else /tmp/tresk-<uid>; mode 0700)\n"
    "  TRESK_CONNECT_TIMEOUT   seconds a tcp: line waits to be answered\n"
    "                          (default 10)\n"
    "\n"
    "Settings file: tresk40.ini (any case), NAME=value a line, # comments:\n"
    "any setting above, and dropfile and line for the options. The command\n"
    "line and the environment override it.\n";

// The node directory, where the door is started: absolute, so that every
// path a reason or the watchers are told is too.
std::string NodeDirectory() {
  char here[PATH_MAX];
  return getcwd(here, sizeof here) != nullptr ? here : "";
}

// The check waits for nothing, and opens no descriptor that would stand
// where a host hands the door one: the descriptors it reports are those the
// door was started with.
class NoWaits final : public tresk::Waiter {
 public:
  void Wait(int, int, int) override {}
  bool HangupSignalled() override { return false; }
  bool TerminateSignalled() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  // The descriptors the host handed the door, noted before the door opens
  // any of its own: a DOOR32.SYS names its socket by number, and only one
  // inherited counts.
  std::vector<int> inherited = tresk::OpenDescriptors();
  tresk::DoorArguments args = tresk::ParseDoorArguments(
      std::vector<std::string>(argv + 1, argv + argc));
  switch (args.action) {
    case tresk::DoorArguments::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case tresk::DoorArguments::kVersion:
      std::puts("tresk40 " TRESK_VERSION);
      return 0;
    case tresk::DoorArguments::kBadUsage:
      std::fprintf(stderr, "tresk40: %s (see tresk40 --help)\n",
                   args.problem.c_str());
      return 2;
    case tresk::DoorArguments::kCall:
    case tresk::DoorArguments::kCheck:
      break;
  }
  // Before anything reads a setting: the settings file's go into the
  // environment where it has none of its own.
  tresk::DoorOptions options = tresk::DoorOptionsFor(
      args, tresk::LoadSettingsFile(tresk::PosixFileSystem(), NodeDirectory(),
                                    args.settingsFile));
  bool relaxed = options.dropFileMode == tresk::DropFileMode::kRelaxed;
  options.isHostSocket = [&inherited](int fd) {
    return std::find(inherited.begin(), inherited.end(), fd) !=
               inherited.end() &&
           tresk::IsOpenSocket(fd);
  };
  std::vector<std::string> notices;
  options.notices = &notices;
  std::unique_ptr<tresk::Clock> clock = tresk::NewSystemClock();
  std::unique_ptr<tresk::Shell> shell;  // made once the monitor is there
  std::unique_ptr<tresk::LineOpener> lines =
      tresk::NewEnvironmentLineOpener(options.line, relaxed);
  if (args.action == tresk::DoorArguments::kCheck) {
    std::unique_ptr<tresk::Shell> noShell = tresk::NewSystemShell();
    std::unique_ptr<tresk::SysopConsole> none =
        tresk::NewHeadlessConsole(*noShell);
    NoWaits waiter;
    tresk::Platform quiet{
        *none,          *clock, waiter, *lines, tresk::PosixFileSystem(),
        NodeDirectory()};
    std::string report;
    int status = tresk::CheckNode(quiet, options, report);
    // Under a host that relays the terminal it made for the door only
    // while the door runs, the report is read before the door exits.
    std::optional<tresk::TerminalReaderWatch> reader;
    if (tresk::StdinIsOwnSessionTerminal()) reader.emplace(STDOUT_FILENO);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    if (reader) reader->WaitUntilRead(kReportReadMilliseconds);
    return status;
  }
  std::unique_ptr<tresk::Waiter> waiter = tresk::NewSignalWaiter();
  // The line this call opens, once start-up knows the kind of call.
  std::string callLine;
  tresk::DeferredConsole console([&shell, &callLine,
                                  &notices](bool remoteCall) {
    // The caller's line is never the console; nor, in a remote call, is a
    // terminal that a host made for the door: that is the caller's too,
    // and the console only when TRESK_CONSOLE names it (/dev/tty).
    tresk::ConsoleChoice choice = tresk::ChooseConsole(callLine, remoteCall);
    try {
      switch (choice.kind) {
        case tresk::ConsoleChoice::Kind::kNamed:
          return tresk::OpenConsole(choice.device.c_str(), false, *shell);
        case tresk::ConsoleChoice::Kind::kOwnTerminal:
          return tresk::OpenConsole(nullptr, false, *shell);
        case tresk::ConsoleChoice::Kind::kNone:
          break;
      }
    } catch (const tresk::DosError& error) {
      notices.push_back("tresk40: " + error.detail +
                        "; the call runs without one");
    }
    return tresk::NewHeadlessConsole(*shell);
  });
  // The sysop's screen is offered to watchers too (tresked --watch), from
  // the door's first wait on: the runtime directory and the socket are no
  // part of the way to the caller's first screen.
  tresk::CallView view;
  tresk::Monitor monitor(
      [&notices] {
        std::string unwatched;
        std::string socketPath = tresk::DoorMonitorSocket(unwatched);
        if (!unwatched.empty()) notices.push_back(unwatched);
        return socketPath;
      },
      geteuid(), console, view);
  // A sysop's shell on the console leaves the watchers served.
  shell = tresk::NewSystemShell(monitor.WaitFd(), [&monitor] {
    if (monitor.Signalled()) monitor.Service();
  });
  tresk::MonitoredWaiter watchedWaiter(*waiter, monitor);
  tresk::MonitoredConsole watchedConsole(console, monitor, watchedWaiter);
  tresk::Platform platform{
      watchedConsole,           *clock,         watchedWaiter, *lines,
      tresk::PosixFileSystem(), NodeDirectory()};
  int status = tresk::RunDoor(
      platform, args.tail,
      [&view](tresk::Door& door) {
        // The monitor reads the call from the door while the game runs.
        struct Shown {
          tresk::CallView& view;
          ~Shown() { view.Attach(nullptr); }
        } shown{view};
        view.Attach(&door);
        tresk::GameStart(door);
      },
      [&](bool remoteCall, const tresk::CallerSession& caller) {
        callLine = tresk::CallLineName(options.line, caller, relaxed);
        console.Choose(remoteCall);
      },
      options);
  monitor.CallEnded(tresk::HowTheCallEnded(view));
  return status;
}
