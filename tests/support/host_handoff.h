#ifndef TRESK_TESTS_SUPPORT_HOST_HANDOFF_H_
#define TRESK_TESTS_SUPPORT_HOST_HANDOFF_H_

// A BBS host handing the built door a call, described as data: where the
// caller's line and the door's standard streams lead, the session and
// process group the door starts in, its terminal, its environment, the drop
// file, and what the host does when the caller goes. The test plays the
// caller's side.

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tresk::testing {

struct HostHandOff {
  enum class Line {
    kSocket,    // a loopback TCP connection, handed as descriptor `socketFd`
    kTerminal,  // the terminal the host made for the door
    kListen,    // the host listens on a loopback port ({srvPort}); the door
                // connects to it, and its terminal's output is thrown away
  };
  enum class Start {
    kDetached,    // a session of its own with no terminal: standard input
                  // and output /dev/null, standard error a pipe to the
                  // host's log
    kTerminal,    // forkpty: the started program leads a session on a new
                  // terminal that is its standard input, output and error
    kDaemonsJob,  // a plain fork of a daemon that runs as a job on its own
                  // terminal: the door's standard streams are that terminal
  };
  enum class HangUp {
    kClose,           // the line is closed, no signal
    kSigHup,          // and SIGHUP to the started process
    kSigHupThenTerm,  // SIGHUP, then SIGTERM after five seconds
  };

  Line line = Line::kSocket;
  Start start = Start::kDetached;
  int socketFd = 5;     // kSocket: the descriptor the door gets
  bool telnet = false;  // the caller's client speaks telnet on the socket
  // "" runs the entry's words; otherwise `shell -c ENTRY`.
  std::string shell;
  int rows = 24;  // the terminal's size: rows by 80 columns, cooked
  // The door's whole environment, when set; otherwise the test's, with
  // `env` added.
  bool wholeEnvironment = false;
  std::map<std::string, std::string> env;
  mode_t umask = 022;
  bool startsInBoard = false;  // started in the board's directory, not the
                               // node's
  std::string dropDir;         // the drop file's directory in the board
  std::string dropName;        // its name there
  // Its bytes; `socket` is the door's descriptor of the caller (-1: none).
  std::function<std::string(int socket)> dropText;
  bool staleDoorSys = false;  // a DOOR.SYS of an earlier call stands beside
  bool dropDeletedAfter = false;
  // The host reads the terminal one byte at a time and stops the moment
  // the door exits, without draining.
  bool copiesUntilExit = false;
  HangUp hangUp = HangUp::kClose;
};

// One call handed off. `entry` is the host's door entry: words (the word
// `tresk40` is the door at `door`), a shell command, or `args: ["...",
// ...]`; its host macros (%h %H %f %R {dropFilePath} {srvPort} <node dir>
// <the DOOR32.SYS>) are filled in. The node directory holds a copy of
// `nodeFiles` and `settings` as its tresk40.ini.
class HandedOffCall {
 public:
  HandedOffCall(const HostHandOff& host, const std::string& entry,
                const std::string& settings, const std::string& door,
                const std::string& nodeFiles);
  ~HandedOffCall();
  HandedOffCall(const HandedOffCall&) = delete;
  HandedOffCall& operator=(const HandedOffCall&) = delete;

  // Reads what the caller gets until `text` has come or `milliseconds`
  // passed; true when it came.
  bool ReadUntil(const std::string& text, int milliseconds);
  // The caller types `bytes`; on telnet Enter is CR NUL and a byte 255 is
  // sent twice.
  void Type(const std::string& bytes);
  // The caller goes, and the host does what it does then.
  void HangUp();
  // Waits for the started process's exit: its status, 128 + a signal, or
  // -1 when it is still running (then it is killed).
  int Wait(int milliseconds);

  // Everything the caller got so far.
  const std::string& received() const { return received_; }
  // What reached the host's other side of the door: its log pipe, its
  // daemon's terminal, the terminal whose output it throws away.
  std::string OtherSide();
  // A file of the node directory ("" when it is missing).
  std::string NodeFile(const std::string& name) const;
  bool NodeHas(const std::string& name) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string received_;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_HOST_HANDOFF_H_
