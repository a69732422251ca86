#ifndef TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_
#define TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_

// A built program started on a pseudo-terminal the way a BBS host (forkpty),
// tmux or script starts it: in a new session whose controlling terminal is
// that pseudo-terminal, which is standard input, output and error.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace tresk::testing {

class TerminalSession {
 public:
  // Starts `argv` in `dir` on the terminal at `ttyPath`, with `env` added
  // to the environment (a value of "" removes the variable). With
  // `throughShell` the session is led by a parent that runs the program as
  // its child and waits for it, as a shell at a prompt on that terminal
  // does; otherwise the program leads the session itself.
  TerminalSession(const std::vector<std::string>& argv, const std::string& dir,
                  const std::map<std::string, std::string>& env,
                  const std::string& ttyPath, bool throughShell = false);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Waits up to `milliseconds` for the exit; returns the exit status, or
  // -1 when it is still running (then it is killed), or 128 + a signal.
  int Wait(int milliseconds);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_
