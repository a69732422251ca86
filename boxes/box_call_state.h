#ifndef TRESK_BOXES_BOX_CALL_STATE_H_
#define TRESK_BOXES_BOX_CALL_STATE_H_

#include "door/door.h"
#include "formats/box_record.h"
#include "formats/news_entry.h"

namespace tresk {

// The box section's part of one call: the door it runs in, the attempt
// limit the game read from TRESK.DAT, and the values kept between visits.
struct BoxCall {
  explicit BoxCall(Door& d) : door(d) {}

  Door& door;
  int attemptLimit = 0;
  int attemptsUsed = 0;
  bool limitReached = false;
  long long lastNumber = 0;
  bool boxNewsPending = false;
  NewsEntry boxEntry;
  // The box last chosen for cracking, for the limit path's entry.
  long lastBoxNumber = 0;
  BoxRecord lastBox;
};

}  // namespace tresk

#endif  // TRESK_BOXES_BOX_CALL_STATE_H_
