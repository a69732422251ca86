#ifndef TRESK_TESTS_SUPPORT_PTY_PROCESS_H_
#define TRESK_TESTS_SUPPORT_PTY_PROCESS_H_

// End-to-end helpers: pseudo-terminals that play the caller's line or the
// sysop's console, and a built program started on them as a BBS would.

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <string>
#include <vector>

namespace tresk::testing {

class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The device the program opens.
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The test's own descriptor of the device, held open so that the device
  // keeps its settings; -1 after CloseMaster().
  int slave() const { return slave_; }

  // Types `bytes` at the master; false when not all of them went.
  bool Write(const std::string& bytes);
  // Reads until `needle` has arrived or `milliseconds` passed; returns
  // everything read by this call. `found` tells which.
  std::string ReadUntil(const std::string& needle, int milliseconds,
                        bool* found = nullptr);
  // Everything read so far by ReadUntil/Drain/ReadUntilQuiet.
  const std::string& all() const { return all_; }
  // Reads what arrives within `milliseconds`.
  std::string Drain(int milliseconds);
  // Reads until nothing more has arrived for `quietMilliseconds`.
  std::string ReadUntilQuiet(int quietMilliseconds);
  // Hangs up: the other end sees the line go.
  void CloseMaster();
  // The terminal settings of the device as they stand now.
  struct termios Settings() const;
  // True when the device's local modes are raw (no canonical input, echo
  // or signals from keys).
  bool Raw();

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so that the device keeps its settings
  std::string path_;
  std::string all_;
};

// In a forked child: moves to `dir`, adds `env` to the environment (a
// value of "" removes the variable) and runs `argv`. Never returns: the
// child exits 126 when `dir` is missing, 127 when `argv` cannot run.
[[noreturn]] void RunInChild(const std::vector<std::string>& argv,
                             const std::string& dir,
                             const std::map<std::string, std::string>& env);

// Waits up to `milliseconds` for child `pid` to exit and reaps it; returns
// the exit status or 128 + a signal, or -1 when it is still running (then
// it is killed, with its whole session when `wholeSession`).
int WaitForChild(pid_t pid, int milliseconds, bool wholeSession);

class Process {
 public:
  // Starts `argv` in `dir` with `env` added to the environment (a value of
  // "" removes the variable). Standard input and output are /dev/null
  // unless `stdioFd` is a descriptor to use for both. The process leads a
  // session of its own, with no controlling terminal as under a BBS, or,
  // with `controllingTerminal`, with `stdioFd` as that terminal, as at a
  // sysop's own terminal.
  Process(const std::vector<std::string>& argv, const std::string& dir,
          const std::map<std::string, std::string>& env, int stdioFd = -1,
          bool controllingTerminal = false);
  ~Process();

  // Waits up to `milliseconds` for the exit; returns the exit status, or
  // -1 when it is still running (then it is killed), or 128 + a signal.
  int Wait(int milliseconds);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_PTY_PROCESS_H_
