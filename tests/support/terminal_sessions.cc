/*
 * Finds out by experiment whether tcgetsid() works here, using a forked child on a new
 * pseudo-terminal, and turns a failure into a reason for skipping tests.
 */
#include "tests/support/terminal_sessions.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tresk::testing {
namespace {

// A child leads a new session on a fresh pseudo-terminal and asks tcgetsid()
// whose it is.
bool TcgetsidNamesTheSessionLeader() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A probe that cannot be set up counts as success, so the tests run instead of being skipped.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return true;
  const char* name = ptsname(master);
  pid_t child = name == nullptr ? -1 : fork();
  if (child == 0) {
    int terminal = setsid() < 0 ? -1 : open(name, O_RDWR);  // its terminal
    _exit(terminal >= 0 && tcgetsid(terminal) == getpid() ? 0 : 1);
  }
  int status = 0;
  bool named = child < 0 || (waitpid(child, &status, 0) == child &&
                             WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(master);
  return named;
}

}  // namespace

const char* TerminalSessionsUnknown() {
  // The static keeps the first answer, so later calls do not fork again.
  static const bool unknown = !TcgetsidNamesTheSessionLeader();
  return unknown ? "tcgetsid() does not name a terminal's session on this "
                   "machine (as under qemu-user)"
                 : nullptr;
}

}  // namespace tresk::testing
