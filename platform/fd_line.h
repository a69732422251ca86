#ifndef TRESK_PLATFORM_FD_LINE_H_
#define TRESK_PLATFORM_FD_LINE_H_

// A caller's line over descriptors: a serial port, a pseudo-terminal, an
// inherited socket or standard input and output.

#include <termios.h>

#include <memory>
#include <optional>

#include "platform/line.h"

namespace tresk {

struct FdLineSetup {
  int readFd = -1;
  int writeFd = -1;
  // The line's own descriptors, closed when the line is done with them.
  bool closeFds = false;
  // Telnet commands are taken out of what arrives; 255 is doubled.
  bool telnet = false;
  // Set on a terminal (a device the door opened itself).
  std::optional<speed_t> speed;
};

// Takes over the descriptors. A terminal among them is put into raw mode at
// once (its settings are restored by Close()). Throws DosError when a
// terminal's settings cannot be set; the descriptors are then not closed.
std::unique_ptr<Line> NewFdLine(const FdLineSetup& setup);

}  // namespace tresk

#endif  // TRESK_PLATFORM_FD_LINE_H_
