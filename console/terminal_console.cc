// The sysop's console on a terminal, and the console without one.

#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/dos_error.h"
#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"
#include "platform/signals.h"
#include "platform/terminal_mode.h"

namespace tresk {

namespace {

// How long the last drawing of a call (or the one before the shell) may
// wait for a terminal that takes nothing: the call is ending, and a
// terminal that takes nothing for this long is given up.
constexpr int64_t kFinalDrawingMilliseconds = 2000;

// Plain colours and a visible cursor, as the terminal was before the door.
constexpr char kPlainTerminal[] = "\x1b[0m\x1b[?25h";

// Ctrl-C, Ctrl-S and Ctrl-P never reach the door from the console.
bool Swallowed(const Key& key) {
  return key.scan == 0 && (key.ch == 3 || key.ch == 19 || key.ch == 16);
}

// A descriptor of `fd`'s terminal for drawing that never blocks; -1 when
// none can be had.
int OpenNonBlocking(int fd) {
  // A descriptor shared with others (standard output) keeps its flags:
  // the terminal is opened again.
  std::string again = "/proc/self/fd/" + std::to_string(fd);
  return open(again.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

class TerminalConsole final : public SysopConsole {
 public:
  TerminalConsole(int inFd, int outFd, bool ownsFd, Shell& shell)
      : inFd_(inFd),
        outFd_(outFd),
        ownsFd_(ownsFd),
        shell_(shell),
        drawFd_(OpenNonBlocking(outFd)),
        feed_(drawFd_ >= 0 ? drawFd_ : outFd_) {
    terminals_.Save(inFd_);
    terminals_.Save(outFd_);
    TakeTerminal();
  }

  ~TerminalConsole() override {
    Restore();
    if (drawFd_ >= 0) close(drawFd_);
    if (ownsFd_) close(inFd_);
  }

  Screen& screen() override { return screen_; }

  // Never waits: what the terminal does not take now is sent when it
  // takes output again (DrawFd() tells the door's wait when).
  void Flush() override {
    if (!active_) return;
    if (TakeWindowChanged()) feed_.Invalidate();
    feed_.Show(FrameOf(screen_));
  }

  std::optional<Key> PollKey() override {
    ReadKeys();
    int64_t now = MonotonicMilliseconds();
    while (std::optional<Key> key = decoder_.Next(now)) {
      if (!Swallowed(*key)) return key;
    }
    return std::nullopt;
  }

  int PollFd() const override { return inputGone_ ? -1 : inFd_; }

  int PendingKeyMilliseconds() const override {
    return decoder_.PendingMilliseconds(MonotonicMilliseconds());
  }

  int DrawFd() const override {
    return active_ && feed_.Pending() ? feed_.fd() : -1;
  }

  // The terminal is the shell's while it runs, and taken back however the
  // run ends, a shell that cannot start included.
  void RunShell() override {
    Suspend();
    try {
      shell_.Run(inFd_);
    } catch (...) {
      Resume();
      throw;
    }
    Resume();
  }

  // The last frame, then the terminal as it was, with the cursor on a new
  // line below the screen.
  void Restore() override {
    GiveBack("\x1b[25;1H\r\n");
    restored_ = true;
  }

 private:
  // The screen as it stands, then plain colours and the cursor shown where
  // the screen has it, so that the shell starts there.
  void Suspend() { GiveBack(""); }

  void Resume() {
    if (active_ || restored_) return;
    TakeTerminal();
    feed_.Invalidate();
    Flush();
  }

  void TakeTerminal() {
    terminals_.Apply([](struct termios& t) { MakeConsoleRaw(t); });
    active_ = true;
  }

  // Draws the screen and `after` the plain terminal, whatever signal has
  // arrived, waiting a short while at most; then restores the settings.
  void GiveBack(const std::string& after) {
    if (!active_) return;
    feed_.Finish(FrameOf(screen_), kPlainTerminal + after,
                 MonotonicMilliseconds() + kFinalDrawingMilliseconds);
    terminals_.Restore();
    active_ = false;
  }

  void ReadKeys();

  int inFd_;
  int outFd_;
  bool ownsFd_;
  Shell& shell_;
  int drawFd_;  // outFd_ opened again, non-blocking; -1 if that failed
  FrameFeed feed_;
  TerminalMode terminals_;
  Screen screen_;
  KeyDecoder decoder_;
  bool active_ = false;
  bool restored_ = false;
  bool inputGone_ = false;
};

void TerminalConsole::ReadKeys() {
  if (!active_ || inputGone_) return;
  size_t room = decoder_.Room();
  if (room == 0) return;
  struct pollfd p = {inFd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  char bytes[KeyDecoder::kCapacity];
  ssize_t n = read(inFd_, bytes, room);
  if (n > 0) {
    decoder_.Feed(std::string_view(bytes, n), MonotonicMilliseconds());
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone: no key can come any more, and a descriptor
    // that is always readable must not wake the door's wait.
    inputGone_ = true;
  }
}

class HeadlessConsole final : public SysopConsole {
 public:
  explicit HeadlessConsole(Shell& shell) : shell_(shell) {}

  Screen& screen() override { return screen_; }
  void Flush() override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  int PollFd() const override { return -1; }
  int PendingKeyMilliseconds() const override { return -1; }
  int DrawFd() const override { return -1; }
  // The shell runs on whatever the door was started with.
  void RunShell() override { shell_.Run(-1); }
  void Restore() override {}

 private:
  Shell& shell_;
  Screen screen_;
};

}  // namespace

std::unique_ptr<SysopConsole> OpenConsole(const char* setting, bool stdioIsLine,
                                          Shell& shell) {
  if (setting == nullptr) {
    if (!stdioIsLine && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO,
                                               false, shell);
    }
    return NewHeadlessConsole(shell);
  }
  if (std::strcmp(setting, "none") == 0) return NewHeadlessConsole(shell);
  // Blocking, so that the shell it is handed to reads it as usual.
  int fd = open(setting, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, std::string("console ") + setting);
  return std::make_unique<TerminalConsole>(fd, fd, true, shell);
}

std::unique_ptr<SysopConsole> NewHeadlessConsole(Shell& shell) {
  return std::make_unique<HeadlessConsole>(shell);
}

}  // namespace tresk
