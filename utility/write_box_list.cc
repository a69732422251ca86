#include <cerrno>

#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "utility/utility_actions.h"
#include "utility/utility_prompts.h"

namespace tresk {

namespace {

constexpr char kDefaultListName[] = "BOXLIST.TXT";

// Five lines a box, fields trimmed, every box as it stands (cracked and
// deleted ones included).
std::string BoxListText(const BoxFile& boxes) {
  long count = boxes.boxCount();
  std::string text;
  if (count == 0) return text;
  boxes.ForEachBox(1, [&](long n, const BoxRecord& box) {
    text += DosLines({RuleText(), "Box Number..: " + NumberText(n),
                      "Owner.......: " + Trim(box.owner),
                      "Calling From: " + Trim(box.callingFrom),
                      "Box Contains: " + Trim(box.contents)});
    return n < count;
  });
  return text;
}

// The first directory on the way to `path` that does not exist, or "" when
// every one does.
std::string MissingDirectory(FileSystem& files, const std::string& path) {
  FileInfo info;
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string dir = path.substr(0, slash);
    if (files.Stat(dir, info) == ENOENT) return dir;
  }
  return "";
}

}  // namespace

void WriteBoxList(UtilitySession& session, const std::string& name,
                  ListRun run) {
  if (!session.BoxFileExists()) {
    if (run == ListRun::kMenu) NoBoxFileNotice(session);
    return;
  }
  UtilityScreen& screen = session.screen();
  if (run == ListRun::kCommandLine) screen.SetColour(pc::kLightCyan);
  screen.Line();
  screen.Line("Working . . .");
  screen.Flush();
  // The list replaces the old one in one rename, so a bulletin reader
  // never sees half of it.
  std::string path = session.Path(name);
  try {
    ReplaceFile(session.files(), path, BoxListText(session.Boxes()));
  } catch (DosError& error) {
    std::string missing = MissingDirectory(session.files(), path);
    if (!missing.empty()) {
      error.detail = path + ": the directory " + missing + " does not exist";
    }
    throw;
  }
}

void MasterListScreen(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.EmptyLines(2);
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.SetColour(pc::kGrey);
  screen.Line(
      " You may enter a file name on the command line and bypass this menu.");
  screen.Line(
      " EXAMPLE: TRESKED WHATEVER.TXT  Any valid DOS file name will work.");
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.EmptyLines(2);
  screen.SetColour(pc::kLightCyan);
  screen.Write("Enter File Name to save list to (Enter = BoxList.txt): ");
  screen.SetColour(pc::kGrey);
  std::string name = session.ReadAnswer();
  if (name.empty()) name = kDefaultListName;
  WriteBoxList(session, name, ListRun::kMenu);
}

}  // namespace tresk
