#ifndef TRESK_GAME_DOOR_PICTURE_H_
#define TRESK_GAME_DOOR_PICTURE_H_

#include "door/door.h"

namespace tresk {

// The Tresk's door, 14 lines of 45 characters in white on blue, each set
// 16 blanks in from the left.
void DrawDoorPicture(Door& door);

}  // namespace tresk

#endif  // TRESK_GAME_DOOR_PICTURE_H_
