#ifndef TRESK_BOXES_RENT_BOX_H_
#define TRESK_BOXES_RENT_BOX_H_

#include "door/door.h"

namespace tresk {

// The box menu's O: a caller who holds no box yet puts an item in a new
// box, locks it with four digits, and the box is appended to BOX.DAT
// (created when missing). A caller who holds one is refused.
void RentBox(Door& door);

}  // namespace tresk

#endif  // TRESK_BOXES_RENT_BOX_H_
