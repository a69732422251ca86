#include "platform/dos_files.h"
#include "utility/utility_actions.h"

namespace tresk {

void ResetTresk(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.SetColour(pc::kGrey);
  // Replaced whole through a temporary file: a crash leaves the old or the
  // new content, never an empty file.
  ReplaceFile(session.files(), session.Path("TRESK.SYS"), "CLOSED\r\n");
}

}  // namespace tresk
