#ifndef TRESK_BOXES_CRACK_ENDINGS_H_
#define TRESK_BOXES_CRACK_ENDINGS_H_

// The ends of the attempts at a box: a right guess, a quit after a miss,
// and the attempt limit.

#include "boxes/box_call_state.h"
#include "formats/box_record.h"

namespace tresk {

// Opens box `number` (chosen as `box`) in BOX.DAT for the caller, appends
// the news of it and shows the opened box. When another node opened it
// first, shows only that it has been opened and writes nothing. When the
// news cannot be written, the call ends through ErrorExit after the opened
// box has been shown, before the pause.
void CrackSucceeded(BoxCall& call, long number, const BoxRecord& box);

// Leaves a failure entry for box `number` pending until the caller leaves
// the game.
void CrackAbandoned(BoxCall& call, long number, const BoxRecord& box);

// Appends a failure entry for the box last attempted (none when no box has
// been), shows "You have reached the limit of attempts...." and turns on
// limitReached. The caller then goes to the main menu.
void AttemptLimitReached(BoxCall& call);

}  // namespace tresk

#endif  // TRESK_BOXES_CRACK_ENDINGS_H_
