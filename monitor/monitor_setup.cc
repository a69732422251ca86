#include "monitor/monitor_setup.h"

#include <unistd.h>

#include "platform/signals.h"
#include "watch/node_sockets.h"
#include "watch/runtime_dir.h"

namespace tresk {

std::string DoorMonitorSocket(std::string& notice) {
  watch::RuntimeEnv env = watch::RuntimeEnv::FromProcess();
  std::string dir = watch::DoorRuntimeDir(env);
  std::string why;
  if (!watch::PrepareRuntimeDir(dir, env.uid, why)) {
    notice = "tresk40: runtime directory " + dir + ": " + why +
             "; the call cannot be watched";
    return "";
  }
  // No look at the other doors' sockets here: start-up costs the same
  // however many there are. Those of doors that have gone are removed
  // when a call ends and by tresked.
  return dir + "/" + watch::NewSocketName(getpid());
}

std::string HowTheCallEnded(const CallView& view) {
  if (!view.Ending().empty()) return view.Ending();
  if (HangupArrived()) return "the caller hung up";
  if (TerminateArrived()) return "the door was stopped";
  return "the door ended";
}

}  // namespace tresk
