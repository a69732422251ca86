#ifndef TRESK_UTILITY_UTILITY_ACTIONS_H_
#define TRESK_UTILITY_UTILITY_ACTIONS_H_

// The actions of the utility's menu. Each returns to the menu when it is
// done; a file error ends the program by throwing DosError.

#include <string>

#include "utility/utility_session.h"

namespace tresk {

// [1] Lists every box, four to a screen with a -More- prompt between.
void ListBoxes(UtilitySession& session);

// [2] Asks for a box number and rewrites that box in the deleted form.
void DeleteBoxScreen(UtilitySession& session);

// [3] Asks for the name of the master box list and writes it.
void MasterListScreen(UtilitySession& session);

enum class ListRun { kMenu, kCommandLine };

// Writes the master box list to the file `name` (resolved from the working
// directory). Without BOX.DAT, the menu run shows the missing-file notice and
// the command-line run writes nothing.
void WriteBoxList(UtilitySession& session, const std::string& name,
                  ListRun run);

// [4] Appends a name to LOCKOUT.LST.
void AddToLockOut(UtilitySession& session);

// [5] Writes TRESK.SYS as "CLOSED".
void ResetTresk(UtilitySession& session);

// [6] The version screen.
void ShowVersion(UtilitySession& session);

// The main menu, shown again after every action, until the sysop quits.
void RunMenu(UtilitySession& session);

// Leaves the screen cleared in the terminal's own colours.
void QuitScreen(UtilitySession& session);

}  // namespace tresk

#endif  // TRESK_UTILITY_UTILITY_ACTIONS_H_
