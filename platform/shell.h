#ifndef TRESK_PLATFORM_SHELL_H_
#define TRESK_PLATFORM_SHELL_H_

#include <functional>
#include <memory>

namespace tresk {

// The command interpreter: $SHELL, or /bin/sh when it is unset.
class Shell {
 public:
  virtual ~Shell() = default;

  // Runs the interpreter with no command on terminal `terminalFd` (standard
  // input, output and error of the child; -1 keeps the program's own) and
  // waits until it ends. Throws DosError when it cannot be started.
  virtual void Run(int terminalFd) = 0;
};

// The system's interpreter. While it runs, `serve` (when given) is called
// each time `serveFd` is readable, so that what the program serves (the
// watchers of its call) is not held by the shell's stay.
std::unique_ptr<Shell> NewSystemShell(int serveFd = -1,
                                      std::function<void()> serve = {});

}  // namespace tresk

#endif  // TRESK_PLATFORM_SHELL_H_
