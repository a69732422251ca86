#ifndef TRESK_PLATFORM_FILE_EXISTS_H_
#define TRESK_PLATFORM_FILE_EXISTS_H_

#include <string>

#include "platform/file_system.h"

namespace tresk {

// True when a directory entry of `name` (resolved from `workDir` without
// regard to case) exists: a file, a hidden file or a directory. An empty
// name is false. Reports no error.
bool FileExists(FileSystem& files, const std::string& workDir,
                const std::string& name);

}  // namespace tresk

#endif  // TRESK_PLATFORM_FILE_EXISTS_H_
