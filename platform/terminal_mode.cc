/*
 * Saves each terminal's original settings once, and edits termios structs into raw modes without
 * touching a device.
 */
#include "platform/terminal_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tresk {

bool TerminalMode::Save(int fd) {
  struct termios original;
  if (fd < 0 || tcgetattr(fd, &original) != 0) return false;
  struct stat info {};
  fstat(fd, &info);
  // Descriptors 0 and 1 on one terminal share st_rdev, so only the first saved is kept.
  for (const Saved& s : saved_) {
    if (s.device == info.st_rdev) return true;  // the same terminal twice
  }
  saved_.push_back({fd, info.st_rdev, original});
  return true;
}

void MakeLineRaw(struct termios& t) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXOFF | IXANY | IGNPAR | INPCK);
  t.c_cflag &= ~(CRTSCTS | HUPCL | CSTOPB | PARENB | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  // A read returns once one byte is there, with no timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

void MakeConsoleRaw(struct termios& t) {
  t.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  t.c_oflag &= ~OPOST;
  t.c_cflag |= CS8;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace tresk
