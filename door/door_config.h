#ifndef TRESK_DOOR_DOOR_CONFIG_H_
#define TRESK_DOOR_DOOR_CONFIG_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tresk {

// The eleven lines of DOOR.CFG.
struct DoorConfig {
  std::string dropFileDir;
  std::string boardName;
  std::string spareLine3;
  std::string spareLine4;
  std::string lockedSpeed;
  int statusForeground = 0;
  int statusBackground = 0;
  std::string logDir;
  std::string plainNewsFile;
  std::string ansiNewsFile;
  std::string inputTimeoutMinutes;
};

// DOOR.CFG ended before its eleventh line, after `lines` lines.
struct DoorConfigError {
  int lines;
};

// Fills `config` from the bytes of DOOR.CFG, line by line: when the text is
// short, the lines before the end are kept (so that a failure's door.err
// still goes to the log directory, once line 8 was read).
std::optional<DoorConfigError> ParseDoorConfig(std::string_view bytes,
                                               DoorConfig& config);

// Reads DOOR.CFG from `path`; throws DosError (53 missing, 62 short).
DoorConfig ReadDoorConfig(FileSystem& files, const std::string& path);
// The same, filling `config` line by line: when the file is short, the
// lines before the fault are kept (the failure's door.err then goes to the
// log directory, when line 8 was read).
void ReadDoorConfig(FileSystem& files, const std::string& path,
                    DoorConfig& config);

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_CONFIG_H_
