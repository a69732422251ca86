#include "door/door_config.h"

#include <algorithm>

#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

int ColourNumber(const std::string& line, int highest) {
  double value = NumericValue(line);
  if (!(value >= 0)) return 0;
  return static_cast<int>(std::min<double>(value, highest));
}

}  // namespace

DoorConfig ReadDoorConfig(FileSystem& files, const std::string& path) {
  DoorConfig config;
  ReadDoorConfig(files, path, config);
  return config;
}

void ReadDoorConfig(FileSystem& files, const std::string& path,
                    DoorConfig& config) {
  TextReader reader(files, path);
  config.dropFileDir = reader.Required();
  config.boardName = reader.Required();
  config.spareLine3 = reader.Required();
  config.spareLine4 = reader.Required();
  config.lockedSpeed = reader.Required();
  config.statusForeground = ColourNumber(reader.Required(), 15);
  config.statusBackground = ColourNumber(reader.Required(), 7);
  config.logDir = reader.Required();
  config.plainNewsFile = reader.Required();
  config.ansiNewsFile = reader.Required();
  config.inputTimeoutMinutes = reader.Required();
}

}  // namespace tresk
