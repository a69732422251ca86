/*
 * Plays both a BBS host that starts the door in a child process and the caller at the far end of
 * the line. The constructor lays out the board, opens the line, fills in the entry and forks; the
 * child then sets up its session, streams and descriptors before it runs the command. Afterwards
 * the test reads, types and hangs up through the caller's descriptor, and waits for the exit
 * status. These steps share one State, which reaps the child at most once and keeps its status.
 */
#include "tests/support/host_handoff.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {

namespace {

// A steady clock, so deadlines hold when the system time is changed.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A connected loopback TCP pair: `near` for the caller, `far` for the door.
void LoopbackPair(int& near, int& far) {
  int port = 0;
  int listening = ListenOnLoopback(1, port);
  // The kernel completes the connection into the listening queue, so one thread can connect first
  // and accept afterwards without blocking itself.
  near = ConnectOnLoopback(port, false);
  far = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  Check(far >= 0, "cannot accept on loopback");
  close(listening);
}

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The program and arguments a host runs for `entry` (macros filled in).
std::vector<std::string> CommandOf(const std::string& entry,
                                   const std::string& shell,
                                   const std::string& door) {
  std::vector<std::string> words;
  if (entry.rfind("args:", 0) == 0) {
    words.push_back(door);
    // Takes the quoted strings pair by pair and ignores what stands between them: args: ["-n", "a
    // b"] gives the door, -n and "a b". Blanks inside quotes survive; a backslash does not escape
    // a quote.
    for (size_t open = entry.find('"'); open != std::string::npos;) {
      size_t close = entry.find('"', open + 1);
      words.push_back(entry.substr(open + 1, close - open - 1));
      open = entry.find('"', close + 1);
    }
    return words;
  }
  std::istringstream split(entry);
  std::string command;
  for (std::string word; split >> word;) {
    // Only a whole word matches, so ./tresk40 stays as it is. For a shell the words are joined
    // again with single blanks, which shortens longer runs of blanks in the entry.
    if (word == "tresk40") word = door;
    words.push_back(word);
    command += (command.empty() ? "" : " ") + word;
  }
  if (shell.empty()) return words;
  return {shell, "-c", command};
}

// On the terminal at `path`, in a new session whose controlling terminal it
// is: standard input, output and error.
void EnterTerminalSession(const std::string& path) {
  // The new session must come first: only a session leader without a controlling terminal can take
  // one with TIOCSCTTY.
  setsid();
  int tty = open(path.c_str(), O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
  for (int fd = 0; fd <= 2; ++fd) dup2(tty, fd);
  if (tty > 2) close(tty);
}

// Exits with `child`'s status as a shell reports it.
[[noreturn]] void WaitAndExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL (9) gives 137.
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

// What one call holds open. With kTerminal, `caller` is the master of `terminal` and belongs to
// that Pty, so the destructor must not close it; on the other lines it is a socket closed here.
struct HandedOffCall::State {
  HostHandOff host;
  TempDir board;
  std::string node;
  std::string dropPath;
  std::unique_ptr<Pty> terminal;  // the door's terminal, or the daemon's
  int caller = -1;                // the caller's end of the line
  int listening = -1;             // kListen: the host's port
  int log = -1;                   // kDetached: the host's log pipe
  pid_t pid = -1;
  int status = -1;
  bool reaped = false;

  // The caller's end, once the door has connected (kListen).
  int Caller(long long deadline) {
    // Returns at once when the caller is already known. Otherwise it polls in steps of 20 ms, and
    // returns -1 if nobody connected by the deadline.
    while (caller < 0 && listening >= 0 && NowMs() < deadline) {
      struct pollfd p = {listening, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        caller = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      }
    }
    return caller;
  }

  bool Exited() {
    // A process can be reaped only once, so later calls answer from the stored status. Its pid may
    // belong to another process by then, which is why signals should be sent only while this is
    // false.
    if (reaped) return true;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    reaped = true;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }
};

HandedOffCall::HandedOffCall(const HostHandOff& host, const std::string& entry,
                             const std::string& settings,
                             const std::string& door,
                             const std::string& nodeFiles)
    : state_(std::make_unique<State>()) {
  // The order below matters: the drop file needs the socket's number, the entry needs the port and
  // the drop file's path, and the child inherits all of it at the fork.
  State& s = *state_;
  s.host = host;
  s.node = s.board.File("tresk");
  std::filesystem::create_directories(s.node);
  std::filesystem::copy(nodeFiles, s.node,
                        std::filesystem::copy_options::recursive);
  s.board.Write("tresk/tresk40.ini", settings);

  int doorLine = -1;
  int doorEnd = -1;  // the test's descriptor of the door's end
  int port = 0;
  if (host.line == HostHandOff::Line::kSocket) {
    LoopbackPair(s.caller, doorEnd);
    doorLine = host.socketFd;  // the number the door gets it under
  } else if (host.line == HostHandOff::Line::kListen) {
    s.listening = ListenOnLoopback(1, port);
  }
  if (host.start != HostHandOff::Start::kDetached) {
    s.terminal = std::make_unique<Pty>();
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(host.rows);
    size.ws_col = 80;
    // Set before the fork, so the door finds the right size from its first look.
    ioctl(s.terminal->slave(), TIOCSWINSZ, &size);
    if (host.line == HostHandOff::Line::kTerminal) {
      s.caller = s.terminal->master();
    }
  }

  std::string dropDir = s.board.File(host.dropDir);
  std::filesystem::create_directories(dropDir);
  s.dropPath = dropDir + "/" + host.dropName;
  s.board.Write(host.dropDir + "/" + host.dropName, host.dropText(doorLine));
  if (host.staleDoorSys) {
    DropFile earlier;
    earlier.name = "Stale Caller";
    s.board.Write(host.dropDir + "/DOOR.SYS", DoorSysText(earlier));
  }

  // With socketFd 5, "-h %h" becomes "-h 5". Without a socket line the number is -1, and {srvPort}
  // is 0 except with kListen.
  std::string filled = entry;
  for (const auto& [macro, value] :
       std::map<std::string, std::string>{{"%h", std::to_string(doorLine)},
                                          {"%H", std::to_string(doorLine)},
                                          {"%f", s.dropPath},
                                          {"%R", s.dropPath},
                                          {"{dropFilePath}", s.dropPath},
                                          {"<the DOOR32.SYS>", s.dropPath},
                                          {"{srvPort}", std::to_string(port)},
                                          {"<node dir>", s.node}}) {
    filled = Replaced(filled, macro, value);
  }
  std::vector<std::string> command = CommandOf(filled, host.shell, door);
  std::map<std::string, std::string> env = host.env;
  // emplace keeps a PWD that the host's own environment sets, and the start directory follows that
  // one.
  env.emplace("PWD", host.startsInBoard ? s.board.path() : s.node);
  std::string startDir = env["PWD"];

  int logPipe[2] = {-1, -1};
  if (host.start == HostHandOff::Start::kDetached) {
    // Close-on-exec drops both pipe ends when the door's program starts; the copy dup2 puts on
    // descriptor 2 stays open.
    Check(pipe2(logPipe, O_CLOEXEC) == 0, "pipe failed");
    s.log = logPipe[0];
  }
  std::string tty = s.terminal ? s.terminal->path() : "";
  s.pid = fork();
  Check(s.pid >= 0, "fork failed");
  if (s.pid == 0) {
    // The host's own ends stay with the host, also in the processes between
    // it and the door that never run another program.
    if (host.line == HostHandOff::Line::kSocket) close(s.caller);
    if (s.listening >= 0) close(s.listening);
    if (s.terminal) close(s.terminal->master());
    // An ignored signal stays ignored across exec, so the default is restored in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    umask(host.umask);
    if (host.wholeEnvironment) {
      clearenv();
      env.emplace("TERM", "xterm");
    } else {
      // Keeps the test's own door settings from leaking into the call; a host that wants them
      // lists them in `env`.
      for (const char* name : {"TRESK_COM1", "TRESK_COM2", "TRESK_CONSOLE",
                               "TRESK_DROPFILE", "TRESK_TERMINAL"}) {
        unsetenv(name);
      }
    }
    switch (host.start) {
      case HostHandOff::Start::kDetached: {
        // Makes the child leader of a new process group as well, so a kill of -pid also reaches
        // the processes it starts there.
        setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(logPipe[1], 2);
        break;
      }
      case HostHandOff::Start::kTerminal:
        EnterTerminalSession(tty);
        break;
      case HostHandOff::Start::kDaemonsJob: {
        // The sysop's login shell leads the terminal's session; the daemon
        // is its foreground job, and forks the door.
        EnterTerminalSession(tty);
        pid_t daemon = fork();
        // Each waiting parent passes the status on: a door that exits with 3 makes the daemon and
        // then the shell exit with 3. The pid the test holds is the shell's.
        if (daemon > 0) WaitAndExit(daemon);
        setpgid(0, 0);
        // A background group that calls tcsetpgrp is sent SIGTTOU, which would stop it. The signal
        // is ignored just for that call, and the default is back before the door is forked and
        // inherits it.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
        pid_t child = fork();
        if (child > 0) WaitAndExit(child);
        break;
      }
    }
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand; a real copy starts without it. With no socket both are -1 and fcntl merely
    // fails.
    if (doorEnd == doorLine) {
      fcntl(doorLine, F_SETFD, 0);  // inherited
    } else if (doorEnd >= 0) {
      dup2(doorEnd, doorLine);
    }
    RunInChild(command, startDir, env);
  }
  // While the test held these copies, the log pipe would never reach its end, and the caller would
  // not see the line close when the door goes.
  if (logPipe[1] >= 0) close(logPipe[1]);
  if (doorEnd >= 0) close(doorEnd);
}

HandedOffCall::~HandedOffCall() {
  State& s = *state_;
  if (!s.reaped && s.pid > 0) {
    // The group kill fails if the child does not lead a group yet, so the child is killed by its
    // own pid too.
    kill(-s.pid, SIGKILL);
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
  }
  if (s.host.line != HostHandOff::Line::kTerminal && s.caller >= 0) {
    close(s.caller);
  }
  if (s.listening >= 0) close(s.listening);
  if (s.log >= 0) close(s.log);
}

bool HandedOffCall::ReadUntil(const std::string& text, int milliseconds) {
  State& s = *state_;
  long long deadline = NowMs() + milliseconds;
  // A host that copies one byte at a time sees only what it read before
  // the door exited.
  size_t chunk = s.host.copiesUntilExit ? 1 : 4096;
  // Searches all that was received since the call began, so text that came during an earlier
  // ReadUntil counts at once.
  while (received_.find(text) == std::string::npos) {
    if (s.host.copiesUntilExit && s.Exited()) return false;
    long long left = deadline - NowMs();
    int fd = s.Caller(deadline);
    if (left <= 0 || fd < 0) return false;
    struct pollfd p = {fd, POLLIN, 0};
    // Waits at most 50 ms at a time, so that the door's exit and the deadline are noticed while
    // the line is silent.
    if (poll(&p, 1, static_cast<int>(std::min(left, 50LL))) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, chunk);
    if (n < 0 && errno == EINTR) continue;
    // The line has ended: 0 on a closed socket, an error such as EIO on a terminal whose other
    // side is closed.
    if (n <= 0) return false;
    received_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void HandedOffCall::Type(const std::string& bytes) {
  State& s = *state_;
  std::string sent;
  // On telnet, typing "A" and Enter sends FF F1 41 0D 00.
  if (s.host.telnet) sent = "\xff\xf1";  // a NOP, as clients send now and then
  for (char c : bytes) {
    sent += c;
    if (!s.host.telnet) continue;
    if (c == '\r') sent += '\0';
    if (c == '\xff') sent += c;  // IAC IAC: the byte itself
  }
  int fd = s.Caller(NowMs() + 5000);
  Check(fd >= 0 && write(fd, sent.data(), sent.size()) ==
                       static_cast<ssize_t>(sent.size()),
        "the caller cannot type");
}

void HandedOffCall::HangUp() {
  State& s = *state_;
  if (s.host.line == HostHandOff::Line::kTerminal) {
    s.terminal->CloseMaster();
  } else if (s.caller >= 0) {
    close(s.caller);
  }
  // Marks the line as gone, so the destructor does not close the descriptor a second time.
  s.caller = -1;
  if (s.host.hangUp == HostHandOff::HangUp::kClose) return;
  kill(s.pid, SIGHUP);
  if (s.host.hangUp != HostHandOff::HangUp::kSigHupThenTerm) return;
  // Waits up to five seconds but stops as soon as the process exits, so SIGTERM goes only to one
  // that outlived SIGHUP.
  for (long long end = NowMs() + 5000; NowMs() < end && !s.Exited();) {
    usleep(10000);
  }
  if (!s.Exited()) kill(s.pid, SIGTERM);
}

int HandedOffCall::Wait(int milliseconds) {
  State& s = *state_;
  for (long long end = NowMs() + milliseconds; !s.Exited() && NowMs() < end;) {
    usleep(5000);
  }
  if (!s.Exited()) {
    kill(-s.pid, SIGKILL);
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
    // The stored status keeps its initial -1, so a second Wait returns -1 as well. The drop file
    // is left in place on this path.
    s.reaped = true;
    return -1;
  }
  if (s.host.dropDeletedAfter) std::filesystem::remove(s.dropPath);
  return s.status;
}

std::string HandedOffCall::OtherSide() {
  State& s = *state_;
  if (s.log >= 0) {
    std::string got;
    // Without O_NONBLOCK the read would wait for as long as the door holds the pipe open. Bytes
    // are consumed, so each call returns only what came since the last.
    fcntl(s.log, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(s.log, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // With kTerminal the terminal's output is the caller's and goes to received(), so there is no
  // other side to read.
  if (s.terminal && s.host.line != HostHandOff::Line::kTerminal) {
    return s.terminal->Drain(50);
  }
  return "";
}

std::string HandedOffCall::NodeFile(const std::string& name) const {
  return NodeHas(name) ? state_->board.Read("tresk/" + name) : "";
}

bool HandedOffCall::NodeHas(const std::string& name) const {
  return state_->board.Exists("tresk/" + name);
}

}  // namespace tresk::testing
