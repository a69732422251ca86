#ifndef TRESK_MONITOR_MONITOR_SETUP_H_
#define TRESK_MONITOR_MONITOR_SETUP_H_

// What the door's main needs to offer its call to watchers.

#include <string>

#include "monitor/call_view.h"

namespace tresk {

// The socket of this door, in a runtime directory fit for it, with the
// sockets of doors that have gone removed; "" (with the reason on standard
// error) when there is none: the call plays unwatched.
std::string DoorMonitorSocket();

// How the call ended, as the watchers are told.
std::string HowTheCallEnded(const CallView& view);

}  // namespace tresk

#endif  // TRESK_MONITOR_MONITOR_SETUP_H_
