#ifndef TRESK_DOOR_DOOR_PLATFORM_H_
#define TRESK_DOOR_DOOR_PLATFORM_H_

// What a call needs of the machine and of the sysop's side, handed to the
// door as one bundle: the real one in main, fakes in tests.

#include <string>

#include "door/sysop_console.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/line.h"
#include "platform/waiter.h"

namespace tresk {

struct Platform {
  SysopConsole& console;
  Clock& clock;
  Waiter& waiter;
  LineOpener& lines;
  FileSystem& files;
  // The directory that relative file names are taken from; "" is the
  // process's working directory.
  std::string workDir;
};

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_PLATFORM_H_
