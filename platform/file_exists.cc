#include "platform/file_exists.h"

#include "platform/dos_files.h"

namespace tresk {

bool FileExists(const std::string& workDir, const std::string& name) {
  if (name.empty()) return false;
  return PathExists(ResolveDosPath(workDir, name));
}

}  // namespace tresk
