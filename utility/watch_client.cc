/*
 * Shows a running door's screen on this terminal and sends the door the keys typed here.
 * RunWatch() chooses a door, connects and hands the socket to a WatchSession, which greets the
 * door, takes over the terminal and then polls the socket and standard input together. Messages
 * from the door change frame_, and Draw() brings the terminal from shown_ to frame_. Signal
 * handlers only set flags, which the loop acts on. However the loop ends, the terminal is given
 * back before the closing message is written.
 */
#include "utility/watch_client.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "formats/text.h"
#include "platform/dos_error.h"
#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"
#include "platform/shell.h"
#include "platform/terminal_mode.h"
#include "utility/door_survey.h"
#include "utility/text_table.h"
#include "watch/protocol.h"

namespace tresk {

namespace {

volatile sig_atomic_t resized = 0;
// Also set by ReadKeys() when standard input is gone, so one flag stops the loop in both cases.
volatile sig_atomic_t ended = 0;

void OnResize(int) { resized = 1; }
void OnEnd(int) { ended = 1; }

void Catch(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);  // no restart: poll() wakes
}

// The monotonic clock keeps deadlines right when the system time is changed. 5 s and 250000000 ns
// give 5250.
long long NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A path that cannot be resolved comes back as it was, so it can still be compared as text.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// At most nine digits count as a process id. A directory named 1234 must therefore be given as
// ./1234 to be taken as a path.
bool IsPid(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// `wanted` must already have gone through RealPath() unless it is empty or a process id, because
// the door's paths are resolved before they are compared. A drop file /bbs/node1/drop.txt is found
// by its own path or by /bbs/node1.
bool Matches(const std::string& wanted, const DoorFound& door) {
  const watch::CallStatus& s = door.status;
  if (wanted.empty()) return true;
  if (IsPid(wanted)) return wanted == s.pid;
  return RealPath(s.nodeDir) == wanted ||
         (!s.dropFile.empty() &&
          (RealPath(s.dropFile) == wanted ||
           RealPath(std::filesystem::path(s.dropFile).parent_path()) ==
               wanted));
}

// A line typed on the terminal of standard input, without its end; false
// at the end of the input.
bool ReadTerminalLine(std::string& line) {
  constexpr size_t kLongest = 256;
  line.clear();
  for (;;) {
    char c;
    // One byte at a time, so nothing typed after the line end is taken from standard input before
    // the watch itself reads it.
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // Text cut off by the end of the input still counts as a line; the call after it returns
    // false.
    if (n <= 0) return !line.empty();
    if (c == '\n' || c == '\r') return true;
    // Bytes past the limit are dropped, but reading goes on to the line end so that they do not
    // become the next answer.
    if (line.size() < kLongest) line += c;
  }
}

// Which of `count` calls the sysop names by its number on the terminal,
// asked again after an answer that names none; nothing for Enter alone or
// the end of the input.
std::optional<size_t> AskWhich(size_t count, std::ostream& err) {
  for (;;) {
    err << "Watch which call (1-" << count << ", Enter for none)? ";
    err.flush();
    std::string answer;
    if (!ReadTerminalLine(answer)) {
      err << "\n";
      return std::nullopt;
    }
    answer = Trim(answer);
    if (answer.empty()) return std::nullopt;
    // Four digits at most keep std::stoul() within range. With three calls, "2" returns index 1,
    // while "0" and "4" are told that no call has that number.
    if (answer.size() <= 4 &&
        answer.find_first_not_of("0123456789") == std::string::npos) {
      size_t number = std::stoul(answer);
      if (number >= 1 && number <= count) return number - 1;
    }
    err << "tresked: no call is numbered " << TerminalSafe(answer) << "\n";
  }
}

// The door to watch, or an exit status (with its message) when there is
// none to choose.
std::optional<DoorFound> ChooseDoor(const WatchRequest& request,
                                    std::ostream& err, int* status) {
  std::vector<DoorFound> doors =
      SurveyDoors(SurveyDirs(request.env, request.runtimeDir, err), err);
  std::vector<DoorFound> matches, silent;
  std::string wanted = request.target.empty() || IsPid(request.target)
                           ? request.target
                           : RealPath(request.target);
  for (const DoorFound& door : doors) {
    if (door.answered && Matches(wanted, door)) {
      matches.push_back(door);
    } else if (!door.answered &&
               (wanted.empty() || wanted == std::to_string(door.pid))) {
      // Only a process id (or none) can name a door that does not say
      // where it runs.
      silent.push_back(door);
    }
  }
  *status = 1;
  // A single call that answered is taken at once, even if other doors stayed silent.
  if (matches.size() == 1) return matches[0];
  if (matches.empty() && silent.size() == 1) {
    err << "tresked: the call at " << silent[0].pid << " does not answer\n";
  } else if (matches.empty()) {
    err << "tresked: no call to watch"
        << (request.target.empty() ? "" : " at " + request.target) << "\n";
  } else if (request.target.empty() && isatty(STDIN_FILENO) == 1) {
    err << "tresked: " << matches.size() << " calls in progress:\n";
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < matches.size(); ++i) {
      const watch::CallStatus& s = matches[i].status;
      rows.push_back({std::to_string(i + 1), s.pid, TerminalSafe(s.nodeDir),
                      TerminalSafe(s.caller)});
    }
    // Two columns are held back for the indent written before each line.
    for (const std::string& line :
         LaidOut({{""}, {"PID"}, {"NODE", 12, true}, {"CALLER", 10}}, rows,
                 kTerminalColumns - 2)) {
      err << "  " << line << "\n";
    }
    // Row i is numbered i + 1 and AskWhich() takes the 1 off again, so the result indexes
    // `matches` directly.
    if (std::optional<size_t> chosen = AskWhich(matches.size(), err)) {
      return matches[*chosen];
    }
    err << "tresked: no call chosen; none is watched\n";
  } else {
    err << "tresked: " << matches.size() << " calls "
        << (request.target.empty() ? "in progress" : "at " + request.target)
        << "; name one by its process id:\n";
    for (const DoorFound& door : matches) {
      err << "  " << door.status.pid << "  "
          << TerminalSafe(door.status.nodeDir) << "  "
          << TerminalSafe(door.status.caller) << "\n";
    }
  }
  err.flush();
  return std::nullopt;
}

// One connection from greeting to end. It owns the socket, which the destructor closes on every
// way out of RunWatch(). Run() reads detached_, unasked_, how_ and the `ended` flag afterwards to
// tell why the loop stopped.
class WatchSession {
 public:
  WatchSession(int socket, bool readOnly, std::string pid)
      : socket_(socket), readOnly_(readOnly), pid_(std::move(pid)) {}
  ~WatchSession() { close(socket_); }

  int Run(std::ostream& err);

 private:
  bool Handshake(std::ostream& err);
  void TakeTerminal();
  void GiveTerminal();
  bool Large() const;
  void Draw();
  void RunShell();
  bool ReadDoor();
  bool TakeMessages();
  bool ReadKeys();
  void SendKey(Key key);
  void Out(const std::string& bytes);

  int socket_;
  bool readOnly_;
  std::string pid_;
  watch::MessageReader reader_{watch::Reader::kWatcher};
  TerminalMode terminal_;
  KeyDecoder decoder_;
  // The door's screen as the messages so far have made it, whether or not it has been drawn.
  Frame frame_{};
  // What the terminal was last given; empty when that is unknown, which makes the next Draw()
  // start without an earlier picture.
  std::optional<Frame> shown_;
  bool noteShown_ = true;  // the detach key, until the first key
  // The size notice is on the terminal. While this is set, Run() also looks at the size again
  // every 500 ms.
  bool tooSmall_ = false;
  bool detached_ = false;
  int shellsAsked_ = 0;   // F10 sent from here, not yet answered
  bool unasked_ = false;  // the door started a shell nobody asked for
  std::string how_;       // how the call ended, once it has
};

// write() may take only part of the bytes, so the rest is offered again. A signal that ends the
// watch, or a write error, abandons what is left.
void WatchSession::Out(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += n;
    } else if (n < 0 && errno == EINTR) {
      if (ended) return;
    } else {
      return;
    }
  }
}

bool WatchSession::Handshake(std::ostream& err) {
  std::string hello = watch::EncodeHello(readOnly_ ? watch::Mode::kReadOnly
                                                   : watch::Mode::kSteer);
  // MSG_NOSIGNAL turns a send to a closed socket into an error instead of a SIGPIPE that would
  // kill the program.
  send(socket_, hello.data(), hello.size(), MSG_NOSIGNAL);
  // One deadline covers the whole greeting: each pass waits only for what is left of the 2000 ms,
  // so a door that sends bytes slowly cannot stretch it.
  long long deadline = NowMs() + 2000;
  for (;;) {
    // Messages already read are looked at before waiting for more. Those that follow the hello
    // stay in reader_ until Run() calls TakeMessages().
    if (std::optional<watch::Message> m = reader_.Next()) {
      if (m->type == watch::Type::kHello) return true;
      if (m->type == watch::Type::kRefused) {
        err << "tresked: " << m->payload << "\n";
      } else {
        err << "tresked: the door answered out of turn\n";
      }
      return false;
    }
    long long left = deadline - NowMs();
    struct pollfd p = {socket_, POLLIN, 0};
    if (left <= 0 || reader_.failed() ||
        poll(&p, 1, static_cast<int>(left)) == 0) {
      err << "tresked: the call at " << pid_ << " does not answer\n";
      return false;
    }
    char bytes[8192];
    ssize_t n = recv(socket_, bytes, sizeof bytes, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0 || !reader_.Feed(std::string_view(bytes, n))) {
      err << "tresked: the door closed the connection\n";
      return false;
    }
  }
}

void WatchSession::TakeTerminal() {
  terminal_.Apply([](struct termios& t) { MakeConsoleRaw(t); });
  // The alternate screen keeps what the terminal showed for the detach.
  Out("\x1b[?1049h");
  // The alternate screen does not hold the last picture, so the next Draw() must not build on it.
  shown_.reset();
}

// Resets the colours, shows the cursor and leaves the alternate screen before the saved terminal
// modes return. Text written after this lands on the screen the sysop had before the watch.
void WatchSession::GiveTerminal() {
  Out("\x1b[0m\x1b[?25h\x1b[?1049l");
  terminal_.Restore();
}

bool WatchSession::Large() const {
  struct winsize size {};
  // A terminal that does not tell its size counts as large enough; otherwise the notice would
  // stand there for good.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return true;
  return size.ws_col >= Screen::kColumns && size.ws_row >= Screen::kRows;
}

void WatchSession::Draw() {
  // A resize can disturb what the terminal shows, so the picture is drawn anew. The flag is
  // cleared before the size is read, so a resize arriving meanwhile sets it again.
  if (resized) {
    resized = 0;
    shown_.reset();
  }
  if (!Large()) {
    if (!tooSmall_) {
      Out("\x1b[0m\x1b[2J\x1b[H"
          "tresked: this terminal is smaller than 80x25; make it larger to "
          "watch the call (Ctrl-] detaches).");
      tooSmall_ = true;
    }
    // The notice has replaced the picture, so a terminal made large again needs all of it.
    shown_.reset();
    return;
  }
  tooSmall_ = false;
  std::string bytes = RenderFrame(shown_ ? &*shown_ : nullptr, frame_);
  shown_ = frame_;
  if (noteShown_) {
    // Over row 25 until the first key; the row is drawn again after it.
    std::string note = " tresked: watching the call of process " + pid_ +
                       (readOnly_ ? ", read-only" : "") +
                       ".  Ctrl-] detaches. ";
    note.resize(Screen::kColumns, ' ');
    bytes += "\x1b[25;1H\x1b[0;30;47m" + note + "\x1b[0m";
    // Writing the note moved the cursor; this puts it back where the door has it.
    bytes += "\x1b[" + std::to_string(frame_.row) + ";" +
             std::to_string(frame_.column) + "H";
    // The terminal now holds the note in this row, not the door's cells. The filler makes shown_
    // differ from frame_ there, so the next drawing writes the row again.
    for (Cell& cell : shown_->cells[Screen::kRows - 1]) cell = Cell{0, 0xFF};
  }
  Out(bytes);
}

void WatchSession::RunShell() {
  // TakeMessages() puts off drawing until its messages are used up, so a banner that came just
  // before the shell request may not be on the terminal yet.
  Draw();
  // The banner stays above; the shell starts where the door's screen has
  // its cursor, under the banner, as on the console.
  Out("\x1b[0m\x1b[?25h\x1b[" + std::to_string(frame_.row) + ";" +
      std::to_string(frame_.column) + "H\x1b[J");
  // The shell needs the terminal's normal modes, not the raw ones used for the watch.
  terminal_.Restore();
  try {
    NewSystemShell()->Run(-1);
  } catch (const DosError&) {
    // The door goes on as after a shell's end.
  }
  // Besides making the terminal raw again this empties shown_, so the Draw() below paints over
  // whatever the shell left. The door is sent kShellDone even when the shell could not be started.
  TakeTerminal();
  std::string done = watch::Encode(watch::Type::kShellDone);
  send(socket_, done.data(), done.size(), MSG_NOSIGNAL);
  Draw();
}

// False when the connection is over.
bool WatchSession::ReadDoor() {
  char bytes[8192];
  ssize_t n = recv(socket_, bytes, sizeof bytes, MSG_DONTWAIT);
  // A wake-up with nothing to read is no end of the connection; only a close, another error or
  // bytes the reader refuses are.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0 || !reader_.Feed(std::string_view(bytes, n))) return false;
  return TakeMessages();
}

// Acts on every whole message read; false when the connection is over.
bool WatchSession::TakeMessages() {
  // Several screen messages read together cost one drawing, made after the last of them.
  bool changed = false;
  while (std::optional<watch::Message> m = reader_.Next()) {
    switch (m->type) {
      case watch::Type::kPicture:
      case watch::Type::kDiff:
        watch::ApplyScreen(*m, frame_);
        changed = true;
        break;
      case watch::Type::kShellStart:
        // Only F10 pressed here starts a shell here, one for each press.
        if (shellsAsked_ == 0) {
          // Run() takes this as a reason to detach and return 1. A read-only watch never counts an
          // F10, so any shell request ends it here.
          unasked_ = true;
          return false;
        }
        --shellsAsked_;
        RunShell();
        // RunShell() has just drawn frame_, so only later messages call for another drawing.
        changed = false;
        break;
      case watch::Type::kCallEnded:
        how_ = m->payload;
        return false;
      default:
        return false;
    }
  }
  if (changed) Draw();
  return !reader_.failed();
}

void WatchSession::SendKey(Key key) {
  // Ctrl-C, Ctrl-S and Ctrl-P never reach the door from a console.
  if (key.scan == 0 && (key.ch == 3 || key.ch == 19 || key.ch == 16)) return;
  if (readOnly_) return;
  std::string bytes = watch::EncodeKey(key);
  // MSG_DONTWAIT drops a key when the socket has no room, rather than stalling the screen. F10 is
  // counted only if its message went out whole, because each count permits one shell here.
  if (send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
          static_cast<ssize_t>(bytes.size()) &&
      key.ch == 0 && key.scan == scan::kF10) {
    ++shellsAsked_;
  }
}

// False on the detach key.
bool WatchSession::ReadKeys() {
  char bytes[KeyDecoder::kCapacity];
  ssize_t n = read(STDIN_FILENO, bytes, decoder_.Room());
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // The result stays true, since false would be reported as a detach; `ended` stops the loop
    // instead.
    ended = 1;  // the terminal has gone
    return true;
  }
  for (ssize_t i = 0; i < n; ++i) {
    // The detach byte is caught before the decoder sees it, so it works even in the middle of an
    // unfinished key sequence.
    if (static_cast<unsigned char>(bytes[i]) == kDetachByte) return false;
    decoder_.Feed(std::string_view(&bytes[i], 1), NowMs());
  }
  // Any byte typed removes the note, whether or not it completes a key.
  if (n > 0 && noteShown_) {
    noteShown_ = false;
    Draw();
  }
  while (std::optional<Key> key = decoder_.Next(NowMs())) SendKey(*key);
  return true;
}

int WatchSession::Run(std::ostream& err) {
  // The greeting comes before the terminal is touched, so a refusal is printed on the ordinary
  // screen.
  if (!Handshake(err)) return 1;
  if (!terminal_.Save(STDIN_FILENO) || !terminal_.Save(STDOUT_FILENO)) {
    err << "tresked: --watch needs a terminal\n";
    return 1;
  }
  Catch(SIGWINCH, OnResize);
  for (int number : {SIGTERM, SIGHUP, SIGINT}) Catch(number, OnEnd);
  TakeTerminal();
  // The picture that came with the door's hello, and whatever came with
  // it.
  bool open = TakeMessages();
  // Drawn even if no picture has come yet, so the note with the detach key is there from the
  // start.
  Draw();
  while (open && !ended) {
    struct pollfd fds[2] = {{socket_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // The decoder limits the wait, so that a key it is holding back for time can go out in the
    // loop below without further typing.
    int timeout = decoder_.PendingMilliseconds(NowMs());
    if (tooSmall_) timeout = 500;  // a resize may come without its signal
    // The result needs no check: when a signal interrupts poll(), revents keep the 0 set above and
    // the pass only acts on the flags.
    poll(fds, 2, timeout);
    if (resized || tooSmall_) Draw();
    // poll() reports POLLHUP and POLLERR without being asked. They lead to a read as well, which
    // finds the end; ignored, they would make the loop spin.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      if (!ReadKeys()) {
        detached_ = true;
        break;
      }
    }
    while (std::optional<Key> key = decoder_.Next(NowMs())) SendKey(*key);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) open = ReadDoor();
  }
  if (detached_ || unasked_) {
    std::string bytes = watch::Encode(watch::Type::kDetach);
    send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // Must come before the messages below, which would otherwise vanish with the alternate screen.
  GiveTerminal();
  if (unasked_) {
    err << "tresked: the door of process " << pid_
        << " asked to start a shell that F10 here did not ask for; the "
           "watch ends and no shell runs\n";
    err.flush();
    return 1;
  }
  // A detach is reported first, then the door's own reason. A signal or a lost terminal ends the
  // watch without a message, and all of these return 0.
  if (detached_) {
    err << "tresked: detached; the call goes on\n";
  } else if (!how_.empty()) {
    err << "tresked: the call has ended: " << how_ << "\n";
  } else if (!ended) {
    err << "tresked: the door has gone\n";
  }
  err.flush();
  return 0;
}

}  // namespace

int RunWatch(const WatchRequest& request, std::ostream& err) {
  int status = 1;
  std::optional<DoorFound> door = ChooseDoor(request, err, &status);
  if (!door) return status;
  std::string why;
  int fd = ConnectToDoor(*door, 1000, why);
  if (fd < 0) {
    err << "tresked: cannot reach the door of process " << door->status.pid
        << ": " << why << "\n";
    return 1;
  }
  WatchSession session(fd, request.readOnly, door->status.pid);
  return session.Run(err);
}

}  // namespace tresk
