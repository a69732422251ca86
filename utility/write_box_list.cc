#include "formats/text.h"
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
  ReplaceFile(session.files(), session.Path(name),
              BoxListText(session.Boxes()));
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
