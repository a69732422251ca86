#ifndef TRESK_CONSOLE_TERMINAL_CONSOLE_H_
#define TRESK_CONSOLE_TERMINAL_CONSOLE_H_

// The sysop's console on a terminal, and the console without one.

#include <memory>

#include "platform/console.h"

namespace tresk {

// The console named by TRESK_CONSOLE (`setting`, null when unset): a
// terminal device path, "none", or (unset) standard input and output when
// both are terminals and `stdioIsLine` is false. Throws DosError when a named
// terminal cannot be opened.
std::unique_ptr<Console> OpenConsole(const char* setting, bool stdioIsLine);

// A console with no terminal: the screen is kept, no key ever arrives.
std::unique_ptr<Console> NewHeadlessConsole();

}  // namespace tresk

#endif  // TRESK_CONSOLE_TERMINAL_CONSOLE_H_
