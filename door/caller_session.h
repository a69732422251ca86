#ifndef TRESK_DOOR_CALLER_SESSION_H_
#define TRESK_DOOR_CALLER_SESSION_H_

#include <string>

namespace tresk {

// The caller and the line, as start-up read them; they do not change
// during the call.
struct CallerSession {
  std::string commandTail;
  bool localMode = false;
  std::string comPort;   // "0" to "99", or empty for an unknown port
  std::string lineName;  // the line a DOOR32.SYS names, else empty
  std::string dropFile;  // the drop file read, as found; empty when none
  std::string connectSpeed;
  std::string shownSpeed;
  std::string portSpeed;
  std::string callerName;
  std::string callerLocation;
  std::string minutesLeftText;
  std::string graphicsMode;  // "G", "M" or empty

  bool LocalTestRun() const { return commandTail == "LOCAL"; }
};

}  // namespace tresk

#endif  // TRESK_DOOR_CALLER_SESSION_H_
