#ifndef TRESK_UTILITY_UTILITY_PROMPTS_H_
#define TRESK_UTILITY_UTILITY_PROMPTS_H_

#include "utility/utility_session.h"

namespace tresk {

// "Press [ENTER]to Continue..." in its colours; reads a line and ignores
// it; leaves the colour at grey.
void ContinuePrompt(UtilitySession& session);

// The screen shown by the box functions when BOX.DAT is missing, then
// ContinuePrompt.
void NoBoxFileNotice(UtilitySession& session);

}  // namespace tresk

#endif  // TRESK_UTILITY_UTILITY_PROMPTS_H_
