/*
 * Decides from the arguments what one run of tresked does, and gives its exit status. RunUtility
 * answers a lone --help or --version, then lets RunMonitorOptions claim the arguments, and
 * otherwise opens a session that writes the box list to a file or shows the menu. From
 * RunMonitorOptions -1 means "not for the monitor", while zero or more is the final status. The
 * session ends in QuitScreen, except after a DosError, which closes the screen in its own way.
 */
#include <ostream>

#include "formats/text.h"
#include "platform/dos_error.h"
#include "tresk_version.h"
#include "utility/door_survey.h"
#include "utility/settings_runtime_dirs.h"
#include "utility/utility.h"
#include "utility/utility_actions.h"
#include "utility/watch_client.h"

namespace tresk {

namespace {

constexpr char kUsage[] =
    "Usage: tresked [FILE]\n"
    "       tresked --nodes [--wide | --tab] [--runtime-dir DIR]\n"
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
    "--nodes lists every call in progress in 80 columns: process id, node\n"
    "directory, caller, minutes left, where the caller is, how long the call\n"
    "has lasted and the kind of line. --wide adds the drop file, the\n"
    "location, the whole line and whether the call is watched; --tab gives\n"
    "those columns separated by tabs. --watch shows one call's sysop screen\n"
    "on this terminal and sends it your keys (F2, F3, F7, F10, Up, Down);\n"
    "with several calls it asks which. Ctrl-] detaches and leaves the call\n"
    "running. --read-only watches without steering. Doors are found in\n"
    "$TRESK_RUNTIME_DIR, in the TRESK_RUNTIME_DIR of a tresk40.ini in this\n"
    "directory or in the one --watch names, else in $XDG_RUNTIME_DIR/tresk,\n"
    "/run/user/<uid>/tresk and /tmp/tresk-<uid> (as root, every user's).\n"
    "\n"
    "Exit status: 0, or 1 when a file cannot be read or written, or when\n"
    "the call cannot be watched.\n";

// Adjacent literals are joined here, so TRESKED_VERSION must itself be a string literal.
constexpr char kVersion[] = "tresked " TRESKED_VERSION "\n";

// The monitor's options: --nodes or --watch, anywhere among the arguments.
// Returns -1 when the arguments are none of them.
int RunMonitorOptions(UtilityIo& io, FileSystem& files,
                      const std::string& workDir,
                      const std::vector<std::string>& args) {
  bool nodes = false, watch = false, tab = false, wide = false;
  WatchRequest request;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--nodes") {
      nodes = true;
    } else if (args[i] == "--watch") {
      watch = true;
    } else if (args[i] == "--tab") {
      tab = true;
    } else if (args[i] == "--wide") {
      wide = true;
    } else if (args[i] == "--read-only") {
      request.readOnly = true;
    } else if (args[i] == "--runtime-dir" && i + 1 < args.size()) {
      // Takes the next argument as the value and steps over it. As the last argument the option
      // has no value and falls to `rest`, which makes --nodes a usage error.
      request.runtimeDir = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  bool monitorOption =
      tab || wide || request.readOnly || !request.runtimeDir.empty();
  // A lone "--tab" still belongs to the monitor and gets the usage line below, while a lone
  // "BOXES.TXT" returns -1 and becomes the file to write.
  if (!nodes && !watch && !monitorOption) return -1;
  // `nodes == watch` holds for both and for neither. --watch takes at most one target and --nodes
  // none; --read-only goes with --watch, the layouts with --nodes, and one layout at a time.
  if (nodes == watch || rest.size() > (watch ? 1u : 0u) ||
      (nodes && request.readOnly) || (watch && (tab || wide)) ||
      (tab && wide)) {
    io.err << "tresked: usage: tresked --nodes [--wide | --tab] | --watch "
              "[PID | NODE-DIR | DROP-FILE] [--read-only]\n";
    io.err.flush();
    return 2;
  }
  if (!rest.empty()) request.target = rest[0];
  if (request.runtimeDir.empty()) {
    // Doors whose settings file gives their runtime directory: the one
    // here, and the one of the call --watch names.
    std::vector<std::string> dirs = {workDir};
    // With --nodes the target is empty and so is the answer, which leaves just the working
    // directory to look in. Giving --runtime-dir skips this whole step, so no settings file is
    // read for it.
    std::string named = SettingsDirOfTarget(files, request.target);
    if (!named.empty()) dirs.push_back(named);
    request.env.settingsRuntimeDirs = SettingsRuntimeDirs(files, dirs, io.err);
  }
  if (nodes) {
    NodesLayout layout = tab    ? NodesLayout::kTab
                         : wide ? NodesLayout::kWide
                                : NodesLayout::kFitted;
    return ListNodes(request.env, request.runtimeDir, layout, io.out, io.err);
  }
  // RunWatch is not given `io.out`, so text still buffered there is written out before it starts.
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
  // These count as options only when they stand alone; beside another argument they go on to the
  // steps below like any other word.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    io.out << (args[0] == "--help" ? kUsage : kVersion);
    io.out.flush();
    return 0;
  }
  int monitorStatus = RunMonitorOptions(io, files, workDir, args);
  if (monitorStatus >= 0) return monitorStatus;
  UtilitySession session(io, files, workDir);
  // An empty tail picks the menu; otherwise it names the file to write.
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
    // The screen is ended before the message goes out, and this path returns without QuitScreen.
    io.err << "tresked: " << error.detail << " (error " << error.number
           << ")\n";
    io.err.flush();
    return 1;
  }
  // Reached after the menu, after a box list and when the input ran out alike, so all three end
  // with status 0.
  QuitScreen(session);
  return 0;
}

}  // namespace tresk
