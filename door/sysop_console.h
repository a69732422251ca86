#ifndef TRESK_DOOR_SYSOP_CONSOLE_H_
#define TRESK_DOOR_SYSOP_CONSOLE_H_

// The sysop's side of a call, as the door sees it: the 80x25 screen the
// door draws on (its status rows included), the keys the sysop types, and
// the sysop's shell. console/ implements it for a terminal; tests fake it.
// An implementation may show the screen in several places at once (a
// terminal and watchers): each is fed from the one screen, and none of them
// may ever hold the caller.

#include <optional>

#include "platform/key.h"
#include "platform/screen.h"

namespace tresk {

class SysopConsole {
 public:
  virtual ~SysopConsole() = default;

  // The screen that the door writes to. Changes show after Flush().
  virtual Screen& screen() = 0;

  // Shows what changed on the screen since the last Flush(). Never waits:
  // a terminal that takes nothing now is brought up to date later with the
  // screen as it then stands.
  virtual void Flush() = 0;

  // The next key the sysop typed, without waiting; nothing when none is
  // there (or a key sequence is still incomplete).
  virtual std::optional<Key> PollKey() = 0;

  // The descriptor to wait on for keys, or -1 when no key can ever come.
  virtual int PollFd() const = 0;

  // Milliseconds after which PollKey() must be called again although no
  // byte arrived (a lone ESC becomes the Escape key); -1 when none.
  virtual int PendingKeyMilliseconds() const = 0;

  // The descriptor to wait on (for output) until a terminal takes the rest
  // of a drawing; -1 while nothing waits.
  virtual int DrawFd() const = 0;

  // Runs the sysop's shell where the sysop is and returns when it ends: the
  // terminal is the shell's meanwhile, with the screen drawn and the cursor
  // where the screen has it, and is taken back (the whole screen redrawn)
  // however the shell's run ends. Throws DosError when no shell can start.
  virtual void RunShell() = 0;

  // Draws the screen a last time and gives the terminal back for good; the
  // program is about to end. Not cut short by a signal; waits at most a
  // couple of seconds for a terminal that takes nothing.
  virtual void Restore() = 0;
};

}  // namespace tresk

#endif  // TRESK_DOOR_SYSOP_CONSOLE_H_
