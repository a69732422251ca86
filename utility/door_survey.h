#ifndef TRESK_UTILITY_DOOR_SURVEY_H_
#define TRESK_UTILITY_DOOR_SURVEY_H_

// The doors running now, as their sockets in the runtime directories tell:
// the sockets of doors that have gone removed, every server checked before
// a byte goes to it, every live door asked for its status at once, and
// none waited for longer than a second.

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "watch/node_sockets.h"
#include "watch/protocol.h"
#include "watch/runtime_dir.h"

namespace tresk {

using SurveyedDir = std::shared_ptr<const watch::RuntimeDir>;

struct DoorFound {
  SurveyedDir dir;
  watch::NodeSocket socket;
  // The door's process id here: the kernel's, when the door is visible in
  // this PID namespace (`seen`), else the one its name gives.
  pid_t pid = 0;
  bool seen = false;
  bool answered = false;
  watch::CallStatus status;  // its pid is `pid`
};

// The runtime directories to look in, open and checked: `runtimeDir`
// alone when given, else the candidates of `env`. A directory that may
// not be trusted is skipped with its reason on `err`.
std::vector<SurveyedDir> SurveyDirs(const watch::RuntimeEnv& env,
                                    const std::string& runtimeDir,
                                    std::ostream& err);

// Every door with a socket in `dirs`, in order of process id. A socket
// whose server fails its check is skipped with the reason on `err`, and
// left where it is.
std::vector<DoorFound> SurveyDoors(const std::vector<SurveyedDir>& dirs,
                                   std::ostream& err, int milliseconds = 1000);

// Connects to `door` again and checks its server as the survey did: the
// same process, as the directory's owner or root. Returns the descriptor,
// or -1 with `why`.
int ConnectToDoor(const DoorFound& door, int milliseconds, std::string& why);

// The width --nodes fits its table to: a terminal of 80 columns.
inline constexpr size_t kTerminalColumns = 80;

enum class NodesLayout {
  kFitted,  // the main columns, fitted to kTerminalColumns
  kWide,    // every column, as wide as its widest field
  kTab,     // every column, separated by tabs, for scripts
};

// tresked --nodes: a header and one line per call.
int ListNodes(const watch::RuntimeEnv& env, const std::string& runtimeDir,
              NodesLayout layout, std::ostream& out, std::ostream& err);
// Tab-separated with `tab`, else fitted.
int ListNodes(const watch::RuntimeEnv& env, const std::string& runtimeDir,
              bool tab, std::ostream& out, std::ostream& err);

}  // namespace tresk

#endif  // TRESK_UTILITY_DOOR_SURVEY_H_
