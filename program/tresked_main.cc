// tresked: the sysop utility of the door game, run in the game's directory.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/lock_waiting_file_system.h"
#include "platform/shell.h"
#include "platform/signal_lock_wait.h"
#include "utility/utility.h"

int main(int argc, char** argv) {
  // A closed output pipe must not kill the program halfway through a file.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<tresk::Shell> shell = tresk::NewSystemShell();
  tresk::UtilityIo io{std::cin,
                      std::cout,
                      std::cerr,
                      isatty(STDOUT_FILENO) == 1,
                      isatty(STDIN_FILENO) == 1,
                      *shell};
  // A signal ends a wait for a lock another program holds (status 1).
  tresk::SignalLockWaitPause signalEndsWait;
  tresk::LockWaitingFileSystem files(tresk::PosixFileSystem(), signalEndsWait);
  return tresk::RunUtility(io, files, "", args);
}
