#ifndef TRESK_BOXES_BOX_SECTION_H_
#define TRESK_BOXES_BOX_SECTION_H_

#include "boxes/box_call_state.h"

namespace tresk {

// The box section, entered by the main menu's S; returns to the main menu.
void BoxSection(BoxCall& call);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_SECTION_H_
