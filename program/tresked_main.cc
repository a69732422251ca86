// tresked: the sysop utility of the door game, run in the game's directory.

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/shell.h"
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
  return tresk::RunUtility(io, "", args);
}
