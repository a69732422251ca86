#ifndef TRESK_BOXES_CRACK_BOX_H_
#define TRESK_BOXES_CRACK_BOX_H_

// The attempts at another caller's box, and how they end.

#include "boxes/box_call_state.h"
#include "formats/box_record.h"

namespace tresk {

// Where the box section goes after a screen.
enum class BoxSectionNext { kBoxMenu, kMainMenu };

// The crack screen for box `number`, read as `box` when it was chosen,
// again after each "play again", until the caller cracks it (box menu),
// quits (box menu, a failure entry pending) or runs out of attempts (the
// limit path, then the main menu).
BoxSectionNext CrackBoxScreen(BoxCall& call, long number, const BoxRecord& box);

}  // namespace tresk

#endif  // TRESK_BOXES_CRACK_BOX_H_
