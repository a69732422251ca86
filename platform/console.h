#ifndef TRESK_PLATFORM_CONSOLE_H_
#define TRESK_PLATFORM_CONSOLE_H_

// The sysop's console: the PC screen kept in memory and drawn on a terminal,
// and the keys typed there, decoded into PC keys.

#include <memory>
#include <optional>
#include <string>

#include "platform/screen.h"

namespace tresk {

// A PC key: a character (ch != 0), or an extended key as character 0 and
// its scan code.
struct Key {
  unsigned char ch = 0;
  unsigned char scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr unsigned char kF1 = 0x3B;
inline constexpr unsigned char kF2 = 0x3C;
inline constexpr unsigned char kF3 = 0x3D;
inline constexpr unsigned char kF4 = 0x3E;
inline constexpr unsigned char kF5 = 0x3F;
inline constexpr unsigned char kF6 = 0x40;
inline constexpr unsigned char kF7 = 0x41;
inline constexpr unsigned char kF8 = 0x42;
inline constexpr unsigned char kF9 = 0x43;
inline constexpr unsigned char kF10 = 0x44;
inline constexpr unsigned char kHome = 0x47;
inline constexpr unsigned char kUp = 0x48;
inline constexpr unsigned char kPageUp = 0x49;
inline constexpr unsigned char kLeft = 0x4B;
inline constexpr unsigned char kRight = 0x4D;
inline constexpr unsigned char kEnd = 0x4F;
inline constexpr unsigned char kDown = 0x50;
inline constexpr unsigned char kPageDown = 0x51;
inline constexpr unsigned char kInsert = 0x52;
inline constexpr unsigned char kDelete = 0x53;
}  // namespace scan

class Console {
 public:
  virtual ~Console() = default;

  // The screen that the door writes to. Changes show after Flush().
  virtual Screen& screen() = 0;

  // Draws what changed on the screen since the last Flush().
  virtual void Flush() = 0;

  // The next key typed, without waiting; nothing when none is there (or a
  // key sequence is still incomplete).
  virtual std::optional<Key> PollKey() = 0;

  // The descriptor to wait on for keys, or -1 when no key can ever come.
  virtual int PollFd() const = 0;

  // Milliseconds after which PollKey() must be called again although no
  // byte arrived (a lone ESC becomes the Escape key); -1 when none.
  virtual int PendingKeyMilliseconds() const { return -1; }

  // The descriptor to wait on (for output) until the terminal takes the
  // rest of a drawing; -1 while nothing waits. Flush() never waits.
  virtual int DrawFd() const { return -1; }

  // Gives the terminal back as it was before the program started (for the
  // shell), with the screen drawn and the cursor where the screen has it,
  // and takes it again, redrawing the whole screen.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

  // Draws the screen a last time and restores the terminal for good; the
  // program is about to end. Neither this nor Suspend() is cut short by a
  // signal; each waits at most a couple of seconds for a terminal that
  // takes nothing.
  virtual void Restore() = 0;

  // The descriptor of the console terminal for a child program, or -1.
  virtual int TerminalFd() const { return -1; }
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_CONSOLE_H_
