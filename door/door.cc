#include "door/door.h"

#include <cmath>

#include "platform/dos_files.h"

namespace tresk {

std::string Door::Path(const std::string& dosName) const {
  return ResolveDosPath(platform.files, platform.workDir, dosName);
}

long long Door::MinutesLeft() {
  double left = (session.sessionEnd - clock.SecondsOfDay()) / 60.0;
  return static_cast<long long>(std::floor(left));
}

}  // namespace tresk
