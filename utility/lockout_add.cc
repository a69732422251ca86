#include "formats/text.h"
#include "platform/dos_files.h"
#include "utility/utility_actions.h"

namespace tresk {

void AddToLockOut(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  std::string answer;
  while (answer.empty()) {
    screen.Clear();
    screen.SetColour(pc::kLightCyan);
    screen.EmptyLines(2);
    screen.Write("Full Name of User to LOCK OUT or A to ABORT: ");
    screen.SetColour(pc::kGrey);
    answer = session.ReadAnswer();
  }
  std::string name = UpperCase(Trim(answer));
  if (name == "A") return;
  // Names already listed are not looked for: the same name may go in twice.
  AppendToFile(session.files(), session.Path("LOCKOUT.LST"), name + "\r\n");
}

}  // namespace tresk
