#ifndef TRESK_BOXES_BOX_CHOICE_H_
#define TRESK_BOXES_BOX_CHOICE_H_

#include "boxes/box_call_state.h"
#include "boxes/crack_box.h"

namespace tresk {

// The box menu's C: asks for a box number and hands a closed box of
// another caller to the crack screen. A missing file, an out-of-range
// number, the caller's own box and an opened box each end at the box menu;
// once the attempt limit has been reached, the limit path runs instead.
BoxSectionNext ChooseBoxToCrack(BoxCall& call);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_CHOICE_H_
