#ifndef TRESK_MONITOR_MONITOR_SETUP_H_
#define TRESK_MONITOR_MONITOR_SETUP_H_

// What the door's main needs to offer its call to watchers.

#include <string>

#include "monitor/call_view.h"

namespace tresk {

// The path of this door's socket, a new name in a runtime directory fit
// for it; "" when there is none (and `notice` says why): the call plays
// unwatched.
std::string DoorMonitorSocket(std::string& notice);

// How the call ended, as the watchers are told.
std::string HowTheCallEnded(const CallView& view);

}  // namespace tresk

#endif  // TRESK_MONITOR_MONITOR_SETUP_H_
