/*
 * Turns the eleven lines of DOOR.CFG into a DoorConfig, storing each value as soon as its line is
 * read. The parser returns a short file as an error value, and the reading function turns that
 * into a DosError, by which time the config passed in already holds the earlier lines.
 */
#include "door/door_config.h"

#include <algorithm>

#include "formats/dos_text.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_error.h"

namespace tresk {

namespace {

constexpr int kConfigLines = 11;

int ColourNumber(const std::string& line, int highest) {
  double value = NumericValue(line);
  // The negated test also sends a NaN to 0. The cap comes before the cast, so a huge number cannot
  // overflow int: with a highest of 7, 12 gives 7.
  if (!(value >= 0)) return 0;
  return static_cast<int>(std::min<double>(value, highest));
}

}  // namespace

std::optional<DoorConfigError> ParseDoorConfig(std::string_view bytes,
                                               DoorConfig& config) {
  DosText text(bytes);
  std::string* texts[] = {&config.dropFileDir,
                          &config.boardName,
                          &config.spareLine3,
                          &config.spareLine4,
                          &config.lockedSpeed,
                          nullptr,
                          nullptr,
                          &config.logDir,
                          &config.plainNewsFile,
                          &config.ansiNewsFile,
                          &config.inputTimeoutMinutes};
  std::string line;
  for (int n = 1; n <= kConfigLines; ++n) {
    if (!text.Next(line)) return DoorConfigError{n - 1};
    if (n == 6) {
      config.statusForeground = ColourNumber(line, 15);
    } else if (n == 7) {
      config.statusBackground = ColourNumber(line, 7);
    } else {
      *texts[n - 1] = line;
    }
  }
  return std::nullopt;
}

DoorConfig ReadDoorConfig(FileSystem& files, const std::string& path) {
  DoorConfig config;
  // If this throws, the partly filled config is lost; a caller that needs the lines read so far
  // passes its own.
  ReadDoorConfig(files, path, config);
  return config;
}

void ReadDoorConfig(FileSystem& files, const std::string& path,
                    DoorConfig& config) {
  std::string bytes = ReadTextFile(files, path, kConfigLines);
  if (auto error = ParseDoorConfig(bytes, config)) {
    throw DosError{dos::kInputPastEnd,
                   path + " line " + std::to_string(error->lines + 1) +
                       ": the file ends after " + std::to_string(error->lines) +
                       " lines; DOOR.CFG needs 11"};
  }
}

}  // namespace tresk
