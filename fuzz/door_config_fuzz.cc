// DOOR.CFG as a sysop's editor may leave it.

#include <cstddef>
#include <cstdint>

#include "door/door_config.h"
#include "formats/text_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tresk::fuzz::Check;
  const auto& scratch = tresk::fuzz::Scratch();
  std::string path = scratch.Write("DOOR.CFG", tresk::fuzz::Bytes(data, size));
  tresk::DoorConfig config;
  try {
    config = tresk::ReadDoorConfig(tresk::PosixFileSystem(), path);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "a short file is 62");
    return 0;
  }
  Check(config.statusForeground >= 0 && config.statusForeground <= 15,
        "foreground is a PC colour");
  Check(config.statusBackground >= 0 && config.statusBackground <= 7,
        "background is a PC colour");
  for (const std::string* field :
       {&config.dropFileDir, &config.boardName, &config.lockedSpeed,
        &config.logDir, &config.plainNewsFile, &config.ansiNewsFile,
        &config.inputTimeoutMinutes}) {
    Check(field->size() <= tresk::kMaxTextLine &&
              field->find('\n') == std::string::npos,
          "a field is one bounded line");
  }
  return 0;
}
