#ifndef TRESK_PLATFORM_PLATFORM_H_
#define TRESK_PLATFORM_PLATFORM_H_

// What the door needs of the machine, handed to it as one bundle: the real
// one in main, fakes in tests.

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/line.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tresk {

class LineOpener {
 public:
  virtual ~LineOpener() = default;
  // Opens COM`port` ("1" or "2", or any other text for an unknown port) at
  // `speed`. Throws DosError when it cannot.
  virtual std::unique_ptr<Line> Open(const std::string& port,
                                     const std::string& speed) = 0;
};

// COM1 and COM2 as TRESK_COM1 and TRESK_COM2 name them (unset: /dev/ttyS0
// and /dev/ttyS1); any other port fails with "device unavailable".
std::unique_ptr<LineOpener> NewEnvironmentLineOpener();

struct Platform {
  Console& console;
  Clock& clock;
  Waiter& waiter;
  Shell& shell;
  LineOpener& lines;
  FileSystem& files;
  // The directory that relative file names are taken from; "" is the
  // process's working directory.
  std::string workDir;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_PLATFORM_H_
