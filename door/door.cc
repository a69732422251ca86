/*
 * Resolves DOS file names against the node directory and converts the call's remaining seconds
 * into whole minutes.
 */
#include "door/door.h"

#include <cmath>

#include "platform/dos_files.h"

namespace tresk {

std::string NodeFiles::Path(const std::string& dosName) const {
  return ResolveDosPath(files, workDir, dosName);
}

long long TimeBudget::MinutesLeft() {
  double left = (end - clock.SecondsOfDay()) / 60.0;
  // Floor rounds down below zero too: 59 seconds left give 0, one second over gives -1.
  return static_cast<long long>(std::floor(left));
}

}  // namespace tresk
