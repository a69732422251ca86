#ifndef TRESK_BOXES_BOX_REFUSALS_H_
#define TRESK_BOXES_BOX_REFUSALS_H_

// Screens that turn a caller away from a box, each ending with the pause,
// and the opened-box notice that a successful crack shows too.

#include "door/door.h"

namespace tresk {

// "You can't crack your own Safety Deposit Box!"
void ShowOwnBoxRefusal(Door& door);

// ">> BOX HAS BEEN OPENED ! <<": the box was cracked or deleted.
void ShowBoxOpenedScreen(Door& door);

// The banner and ">> BOX HAS BEEN OPENED ! <<" below it, without a line
// end.
void PrintBoxOpenedNotice(Door& door);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_REFUSALS_H_
