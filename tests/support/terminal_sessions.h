// Whether this machine tells which session a terminal belongs to. A user-mode
// emulator (qemu-user, for a cross build's tests) answers tcgetsid() with 0,
// so a door there never sees that it leads the session of its terminal.
#pragma once

namespace tresk::testing {

// nullptr where tcgetsid() names the session that leads a terminal; else
// the reason for a test that needs it to skip:
//   if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
const char* TerminalSessionsUnknown();

}  // namespace tresk::testing
