#ifndef TRESK_BOXES_BOX_LIST_H_
#define TRESK_BOXES_BOX_LIST_H_

#include "door/door.h"

namespace tresk {

// Every box of BOX.DAT, four to a page, then the pause; the no-boxes
// screen when the file is missing.
void ShowBoxList(Door& door);

// "No Safety Deposit Box in Tresk..." and the pause.
void ShowNoBoxesScreen(Door& door);

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_LIST_H_
