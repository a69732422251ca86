#ifndef TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_
#define TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_

// A built program started on a pseudo-terminal the way a BBS host (forkpty),
// tmux or script starts it, or the way a shell at a prompt on that terminal
// does: in a new session whose controlling terminal is that pseudo-terminal,
// which is standard input, output and error.

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tresk::testing {

// Who starts the program in the terminal's session, and how.
enum class Starter {
  kLeader,      // the program leads the session itself (forkpty, tmux)
  kHostShell,   // the leader runs it as a child in the leader's own process
                // group, as a host's `sh -c` does (no job control)
  kPrompt,      // the leader runs it in a process group of its own in the
                // foreground, as a job-control shell at its prompt does
  kBackground,  // the same, but left in the background: `door &`
};

class TerminalSession {
 public:
  // Starts `argv` in `dir` on the terminal at `ttyPath`, with `env` added
  // to the environment (a value of "" removes the variable), started by
  // `starter`. A leader that is not the program waits for it and exits with
  // its status.
  TerminalSession(const std::vector<std::string>& argv, const std::string& dir,
                  const std::map<std::string, std::string>& env,
                  const std::string& ttyPath,
                  Starter starter = Starter::kLeader);
  // Runs `body` instead of a program; the program's status is what it
  // returns.
  TerminalSession(const std::function<int()>& body, const std::string& ttyPath,
                  Starter starter);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Waits up to `milliseconds` for the exit; returns the exit status, or
  // -1 when it is still running (then it is killed), or 128 + a signal.
  int Wait(int milliseconds);

 private:
  void Start(const std::function<void()>& run, const std::string& ttyPath,
             Starter starter);

  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_TERMINAL_SESSION_H_
