#ifndef TRESK_UTILITY_WATCH_CLIENT_H_
#define TRESK_UTILITY_WATCH_CLIENT_H_

// tresked --watch: one door's sysop screen on this terminal, live, with
// its keys going to the door (unless read-only), until the sysop detaches
// with Ctrl-] or the call ends.

#include <ostream>
#include <string>

#include "watch/runtime_dir.h"

namespace tresk {

inline constexpr unsigned char kDetachByte = 0x1D;  // Ctrl-]

struct WatchRequest {
  std::string target;  // a process id, node directory or drop file; "" any
  bool readOnly = false;
  std::string runtimeDir;  // "" for the candidates
  watch::RuntimeEnv env = watch::RuntimeEnv::FromProcess();
};

// With no target and several calls, the sysop is asked on the terminal of
// standard input which to watch; without one, they are listed.
// Returns 0 after a detach or the call's end, 1 when the call cannot be
// watched (none found, several to choose from and none chosen, the door
// not answering, another sysop steering) or the door asked for a shell
// that its sysop did not (F10 here).
int RunWatch(const WatchRequest& request, std::ostream& err);

}  // namespace tresk

#endif  // TRESK_UTILITY_WATCH_CLIENT_H_
