#ifndef TRESK_PLATFORM_TERMINAL_MODE_H_
#define TRESK_PLATFORM_TERMINAL_MODE_H_

// The settings of the terminals a program takes over: saved when it takes
// them, changed for its run, and put back when it gives them back.

#include <sys/types.h>
#include <termios.h>

#include <vector>

namespace tresk {

class TerminalMode {
 public:
  // Saves the settings of `fd` when it is a terminal and not the device of
  // a descriptor saved before. Returns whether it is a terminal.
  bool Save(int fd);

  bool empty() const { return saved_.empty(); }

  // Sets each saved terminal to its original settings as `change` alters
  // them. Returns false, with errno set, when one cannot be set.
  template <typename Change>
  bool Apply(Change change) {
    for (const Saved& s : saved_) {
      struct termios settings = s.original;
      change(settings);
      if (tcsetattr(s.fd, TCSANOW, &settings) != 0) return false;
    }
    return true;
  }

  // Puts the original settings back, with `change` applied first.
  template <typename Change>
  void Restore(Change change) {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      struct termios settings = it->original;
      change(settings);
      tcsetattr(it->fd, TCSANOW, &settings);
    }
  }
  void Restore() {
    Restore([](struct termios&) {});
  }

 private:
  struct Saved {
    int fd;
    dev_t device;
    struct termios original;
  };
  std::vector<Saved> saved_;
};

// The raw mode of a caller's line: 8 data bits, no parity, 1 stop bit,
// bytes passed unchanged both ways (no echo, no canonical input, no signal
// keys, no CR or LF translation, no XON/XOFF), modem control lines ignored
// (CLOCAL), no hardware flow control, DTR left up on close (no HUPCL).
void MakeLineRaw(struct termios& settings);

// The raw mode of the sysop's console: keys come as typed and unechoed,
// no signals from keys, output is not translated.
void MakeConsoleRaw(struct termios& settings);

}  // namespace tresk

#endif  // TRESK_PLATFORM_TERMINAL_MODE_H_
