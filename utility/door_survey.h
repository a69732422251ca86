#ifndef TRESK_UTILITY_DOOR_SURVEY_H_
#define TRESK_UTILITY_DOOR_SURVEY_H_

// The doors running now, as their sockets in the runtime directories tell:
// stale sockets removed, every live door asked for its status at once, and
// none waited for longer than a second.

#include <ostream>
#include <string>
#include <vector>

#include "watch/node_sockets.h"
#include "watch/protocol.h"

namespace tresk {

struct DoorFound {
  watch::NodeSocket socket;
  bool answered = false;
  watch::CallStatus status;
};

// The runtime directories to look in: `runtimeDir` alone when given, else
// the candidates of the environment. A directory that may not be trusted
// is skipped with its reason on `err`.
std::vector<std::string> SurveyDirs(const std::string& runtimeDir,
                                    std::ostream& err);

// Every door with a socket in `dirs`, in order of process id.
std::vector<DoorFound> SurveyDoors(const std::vector<std::string>& dirs,
                                   int milliseconds = 1000);

// Connects to the door at `path`, checking that it runs as this user or
// root (any user, for root). Returns the descriptor or -1.
int ConnectToDoor(const std::string& path, int milliseconds);

// tresked --nodes: a header and one line per call; tab-separated with `tab`.
int ListNodes(const std::string& runtimeDir, bool tab, std::ostream& out,
              std::ostream& err);

}  // namespace tresk

#endif  // TRESK_UTILITY_DOOR_SURVEY_H_
