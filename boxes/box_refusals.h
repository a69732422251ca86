#ifndef TRESK_BOXES_BOX_REFUSALS_H_
#define TRESK_BOXES_BOX_REFUSALS_H_

// Screens that turn a caller away from a box, each ending with the pause.

#include "door/door.h"

namespace tresk {

// "You can't crack your own Safety Deposit Box!"
void ShowOwnBoxRefusal(Door& door);

// ">> BOX HAS BEEN OPENED ! <<": the box was cracked or deleted.
void ShowBoxOpenedScreen(Door& door);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_REFUSALS_H_
