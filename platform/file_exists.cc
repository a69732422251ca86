/*
 * Resolves the name against the working directory first, then tests the resulting path for
 * existence.
 */
#include "platform/file_exists.h"

#include "platform/dos_files.h"

namespace tresk {

bool FileExists(FileSystem& files, const std::string& workDir,
                const std::string& name) {
  if (name.empty()) return false;
  return PathExists(files, ResolveDosPath(files, workDir, name));
}

}  // namespace tresk
