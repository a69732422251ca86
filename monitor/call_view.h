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
  void Attach(Door* door) {
    if (door == nullptr && door_ != nullptr) ending_ = door_->ending;
    door_ = door;
  }
  // How the call ended, as its exit told it; "" before that.
  const std::string& Ending() const { return ending_; }

  // The status fields but the process id and the watchers.
  watch::CallStatus Status() const;
  bool InChat() const;

 private:
  Door* door_ = nullptr;
  std::string ending_;
};

}  // namespace tresk

#endif  // TRESK_MONITOR_CALL_VIEW_H_
