#ifndef TRESK_MONITOR_CALL_VIEW_H_
#define TRESK_MONITOR_CALL_VIEW_H_

// What the monitor tells of the call: read from the door's state while the
// door runs its game, so the door keeps no record for it.

#include <string>

#include "door/door.h"
#include "watch/protocol.h"

namespace tresk {

class CallView {
 public:
  // The door whose call is shown, from the game's entry to the door's end;
  // before and after it the status tells only what needs no door.
  void Attach(Door* door) { door_ = door; }

  // The status fields but the process id and the watchers.
  watch::CallStatus Status() const;
  bool InChat() const;

 private:
  Door* door_ = nullptr;
};

// How the call ended, from what the sysop's screen showed last: "" when
// the screen shows none of the exits' texts.
std::string EndingShown(const Screen& screen);

}  // namespace tresk

#endif  // TRESK_MONITOR_CALL_VIEW_H_
