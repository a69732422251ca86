#ifndef TRESK_CONSOLE_TERMINAL_CONSOLE_H_
#define TRESK_CONSOLE_TERMINAL_CONSOLE_H_

// The sysop's console on a terminal, and the console without one.

#include <memory>

#include "door/sysop_console.h"
#include "platform/shell.h"

namespace tresk {

// The console named by TRESK_CONSOLE (`setting`, null when unset): a
// terminal device path, "none", or (unset) standard input and output when
// both are terminals and `stdioIsLine` is false. Throws DosError when a named
// terminal cannot be opened. The sysop's shell is `shell`, run on the
// console's terminal.
std::unique_ptr<SysopConsole> OpenConsole(const char* setting, bool stdioIsLine,
                                          Shell& shell);

// A console with no terminal: the screen is kept, no key ever arrives.
std::unique_ptr<SysopConsole> NewHeadlessConsole(Shell& shell);

}  // namespace tresk

#endif  // TRESK_CONSOLE_TERMINAL_CONSOLE_H_
