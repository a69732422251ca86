#ifndef TRESK_BOXES_BOX_CALL_STATE_H_
#define TRESK_BOXES_BOX_CALL_STATE_H_

#include "common/box_record.h"
#include "game/news_entry.h"

namespace tresk {

// The box section's values for one call.
struct BoxCallState {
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
