#ifndef TRESK_DOOR_CALLER_SESSION_H_
#define TRESK_DOOR_CALLER_SESSION_H_

#include <string>

#include "platform/file_system.h"

namespace tresk {

// The caller and the line, as start-up read them; they do not change
// during the call.
struct CallerSession {
  std::string commandTail;
  bool localMode = false;
  std::string comPort;  // "0", "1", "2", or empty for an unknown port
  std::string connectSpeed;
  std::string shownSpeed;
  std::string portSpeed;
  std::string callerName;
  std::string callerLocation;
  std::string minutesLeftText;
  std::string graphicsMode;  // "G", "M" or empty

  bool LocalTestRun() const { return commandTail == "LOCAL"; }
};

// Reads the 52 lines of DOOR.SYS at `path` into `session`; throws DosError
// (62 when the file is shorter).
void ReadDropFile(FileSystem& files, const std::string& path,
                  CallerSession& session);

}  // namespace tresk

#endif  // TRESK_DOOR_CALLER_SESSION_H_
