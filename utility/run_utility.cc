#include <ostream>

#include "formats/text.h"
#include "platform/dos_error.h"
#include "utility/utility.h"
#include "utility/utility_actions.h"

namespace tresk {

namespace {

constexpr char kUsage[] =
    "Usage: tresked [FILE]\n"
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
    "Exit status: 0, or 1 when a file cannot be read or written.\n";

constexpr char kVersion[] = "tresked 1.0\n";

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
