/*
 * Collects the runtime directories that settings files name, for the search for running doors.
 * SettingsDirOfTarget turns a --watch target into a directory, and SettingsRuntimeDirs reads the
 * settings file in each directory it is given.
 */
#include "utility/settings_runtime_dirs.h"

#include <algorithm>

#include "formats/settings_file.h"
#include "formats/text.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

constexpr char kRuntimeDirSetting[] = "TRESK_RUNTIME_DIR";

}  // namespace

std::vector<std::string> SettingsRuntimeDirs(
    FileSystem& files, const std::vector<std::string>& dirs,
    std::ostream& err) {
  std::vector<std::string> found, read;
  for (const std::string& dir : dirs) {
    SettingsFile settings = LoadSettingsFile(files, dir, "");
    if (settings.path.empty()) continue;
    std::string real = RealFilePath(files, settings.path);
    if (std::find(read.begin(), read.end(), real) != read.end()) continue;
    // Noted before the check for a problem, so that a bad file reached through two directories is
    // reported once.
    read.push_back(real);
    if (settings.problem) {
      err << "tresked: " << TerminalSafe(settings.problem->detail) << "; its "
          << kRuntimeDirSetting << " is not used\n";
      continue;
    }
    for (const SettingLine& setting : settings.settings) {
      if (setting.name != kRuntimeDirSetting) continue;
      // An empty value reads as a zero character here and is skipped like a relative path.
      if (setting.value[0] != '/') {
        err << "tresked: " << TerminalSafe(settings.path) << " line "
            << setting.line << ": " << kRuntimeDirSetting
            << " is not an absolute path; skipped\n";
      } else if (std::find(found.begin(), found.end(), setting.value) ==
                 found.end()) {
        found.push_back(setting.value);
      }
    }
  }
  err.flush();
  return found;
}

std::string SettingsDirOfTarget(FileSystem& files, const std::string& target) {
  // Digits alone count as a process id: "1234" gives "" even when a directory has that name.
  if (target.empty() ||
      target.find_first_not_of("0123456789") == std::string::npos) {
    return "";
  }
  FileInfo info;
  if (files.Stat(target, info) != 0) return "";
  return info.directory ? target : DirectoryOf(target);
}

}  // namespace tresk
