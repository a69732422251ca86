#ifndef TRESK_UTILITY_SETTINGS_RUNTIME_DIRS_H_
#define TRESK_UTILITY_SETTINGS_RUNTIME_DIRS_H_

// Where doors set up by a settings file keep their sockets: the
// TRESK_RUNTIME_DIR of the tresk40.ini in the directories tresked is told
// of, so that it finds those doors without the setting of its own.

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tresk {

// The TRESK_RUNTIME_DIR of the settings file (tresk40.ini, found without
// regard to case) in each of `dirs`, in order and without repeats. A file
// that the door could not use, or a directory it names relative to the
// door's working directory, is said on `err` and skipped.
std::vector<std::string> SettingsRuntimeDirs(
    FileSystem& files, const std::vector<std::string>& dirs, std::ostream& err);

// The directory whose settings file a --watch target names: a node
// directory itself, the directory of a drop file; "" for a process id or
// a path that does not exist.
std::string SettingsDirOfTarget(FileSystem& files, const std::string& target);

}  // namespace tresk

#endif  // TRESK_UTILITY_SETTINGS_RUNTIME_DIRS_H_
