#ifndef TRESK_DOOR_DOOR_OPTIONS_H_
#define TRESK_DOOR_DOOR_OPTIONS_H_

// What the program's command line and environment set for one call, beyond
// the files of the node.

#include <functional>
#include <optional>
#include <string>

#include "door/drop_file.h"

namespace tresk {

struct DoorOptions {
  // A drop file, or the directory holding it, that replaces DOOR.CFG's
  // line 1 for this call.
  std::optional<std::string> dropFile;
  // How drop files are read (TRESK_DROPFILE).
  DropFileMode dropFileMode = DropFileMode::kStrict;
  std::string dropFileSetting;  // TRESK_DROPFILE as set, for reports
  // Given the one plain line of a failure's reason; unset, it goes nowhere.
  std::function<void(const std::string& reason)> reportReason;
};

// TRESK_DROPFILE ("relaxed" in any case, else the exact rules), with
// reasons written to standard error.
DoorOptions DoorOptionsFromEnvironment();

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_OPTIONS_H_
