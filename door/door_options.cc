#include "door/door_options.h"

#include <cstdio>
#include <cstdlib>

#include "formats/text.h"

namespace tresk {

DoorOptions DoorOptionsFromEnvironment() {
  DoorOptions options;
  if (const char* mode = std::getenv("TRESK_DROPFILE")) {
    options.dropFileSetting = mode;
    if (UpperCase(Trim(mode)) == "RELAXED") {
      options.dropFileMode = DropFileMode::kRelaxed;
    }
  }
  options.reportReason = [](const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
  };
  return options;
}

}  // namespace tresk
