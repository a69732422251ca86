// DOOR.CFG as a sysop's editor may leave it.

#include <cstddef>
#include <cstdint>

#include "door/door_config.h"
#include "formats/dos_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tresk::fuzz::Check;
  tresk::DoorConfig config;
  auto error = tresk::ParseDoorConfig(tresk::fuzz::Bytes(data, size), config);
  // A missing error is fine too. The checks below run either way, so the config must hold values
  // in range even after a file that came up short.
  if (error) Check(error->lines >= 0 && error->lines < 11, "short is 0 to 10");
  Check(config.statusForeground >= 0 && config.statusForeground <= 15,
        "foreground is a PC colour");
  Check(config.statusBackground >= 0 && config.statusBackground <= 7,
        "background is a PC colour");
  for (const std::string* field :
       {&config.dropFileDir, &config.boardName, &config.lockedSpeed,
        &config.logDir, &config.plainNewsFile, &config.ansiNewsFile,
        &config.inputTimeoutMinutes}) {
    // A line feed left inside a field would mean that two lines of the file had been read as one,
    // so both the length and the content are checked.
    Check(field->size() <= tresk::kMaxTextLine &&
              field->find('\n') == std::string::npos,
          "a field is one bounded line");
  }
  return 0;
}
