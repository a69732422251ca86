#include <ostream>

#include "formats/text.h"
#include "platform/dos_error.h"
#include "tresk_version.h"
#include "utility/door_survey.h"
#include "utility/utility.h"
#include "utility/utility_actions.h"
#include "utility/watch_client.h"

namespace tresk {

namespace {

constexpr char kUsage[] =
    "Usage: tresked [FILE]\n"
    "       tresked --nodes [--tab] [--runtime-dir DIR]\n"
    "       tresked --watch [PID | NODE-DIR | DROP-FILE] [--read-only]\n"
    "               [--runtime-dir DIR]\n"
    "\n"
    "The sysop utility of The Tresk door game. Run it in the game's\n"
    "directory. Without FILE it shows its menu: list and delete safety\n"
    "deposit boxes, write the master box list, add a name to LOCKOUT.LST,\n"
    "reset the Tresk (TRESK.SYS) and run a shell. Answers are read as whole\n"
    "lines from standard input.\n"
    "\n"
    "With FILE it writes the master box list of BOX.DAT to FILE and ends;\n"
    "without BOX.DAT it writes nothing.\n"
    "\n"
    "--nodes lists every call in progress: process id, node directory, drop\n"
    "file, caller, location, minutes left, where the caller is, how long the\n"
    "call has lasted, the line, and whether it is watched (--tab: separated\n"
    "by tabs). --watch shows one call's sysop screen on this terminal and\n"
    "sends it your keys (F2, F3, F7, F10, Up, Down); Ctrl-] detaches and\n"
    "leaves the call running. --read-only watches without steering. Doors\n"
    "are found in $TRESK_RUNTIME_DIR, else in $XDG_RUNTIME_DIR/tresk,\n"
    "/run/user/<uid>/tresk and /tmp/tresk-<uid> (as root, every user's).\n"
    "\n"
    "Exit status: 0, or 1 when a file cannot be read or written, or when\n"
    "the call cannot be watched.\n";

constexpr char kVersion[] = "tresked " TRESKED_VERSION "\n";

// The monitor's options: --nodes or --watch, anywhere among the arguments.
// Returns -1 when the arguments are none of them.
int RunMonitorOptions(UtilityIo& io, const std::vector<std::string>& args) {
  bool nodes = false, watch = false, tab = false;
  WatchRequest request;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--nodes") {
      nodes = true;
    } else if (args[i] == "--watch") {
      watch = true;
    } else if (args[i] == "--tab") {
      tab = true;
    } else if (args[i] == "--read-only") {
      request.readOnly = true;
    } else if (args[i] == "--runtime-dir" && i + 1 < args.size()) {
      request.runtimeDir = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  bool monitorOption = tab || request.readOnly || !request.runtimeDir.empty();
  if (!nodes && !watch && !monitorOption) return -1;
  if (nodes == watch || rest.size() > (watch ? 1u : 0u) ||
      (nodes && request.readOnly) || (watch && tab)) {
    io.err << "tresked: usage: tresked --nodes [--tab] | --watch [PID | "
              "NODE-DIR | DROP-FILE] [--read-only]\n";
    io.err.flush();
    return 2;
  }
  if (nodes) return ListNodes(request.runtimeDir, tab, io.out, io.err);
  if (!rest.empty()) request.target = rest[0];
  io.out.flush();
  return RunWatch(request, io.err);
}

}  // namespace

int RunUtility(UtilityIo& io, const std::string& workDir,
               const std::vector<std::string>& args) {
  return RunUtility(io, PosixFileSystem(), workDir, args);
}

int RunUtility(UtilityIo& io, FileSystem& files, const std::string& workDir,
               const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    io.out << (args[0] == "--help" ? kUsage : kVersion);
    io.out.flush();
    return 0;
  }
  int monitorStatus = RunMonitorOptions(io, args);
  if (monitorStatus >= 0) return monitorStatus;
  UtilitySession session(io, files, workDir);
  std::string tail = CommandTail(args);
  try {
    if (!tail.empty()) {
      WriteBoxList(session, tail, ListRun::kCommandLine);
    } else {
      session.screen().SetColour(pc::kGrey);
      RunMenu(session);
    }
  } catch (const InputEnded&) {
    // The input is used up: end as Quit does.
  } catch (const DosError& error) {
    // Files written up to here stay as they are.
    session.screen().EndForError();
    io.err << "tresked: " << error.detail << " (error " << error.number
           << ")\n";
    io.err.flush();
    return 1;
  }
  QuitScreen(session);
  return 0;
}

}  // namespace tresk
