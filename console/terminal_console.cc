// The sysop's console on a terminal, and the console without one.

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/terminal_console.h"
#include "platform/dos_error.h"
#include "platform/key_decoder.h"
#include "platform/screen_renderer.h"
#include "platform/signals.h"
#include "platform/terminal_mode.h"

namespace tresk {

namespace {

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ctrl-C, Ctrl-S and Ctrl-P never reach the door from the console.
bool Swallowed(const Key& key) {
  return key.scan == 0 && (key.ch == 3 || key.ch == 19 || key.ch == 16);
}

class TerminalConsole final : public Console {
 public:
  TerminalConsole(int inFd, int outFd, bool ownsFd)
      : inFd_(inFd), outFd_(outFd), ownsFd_(ownsFd) {
    terminals_.Save(inFd_);
    terminals_.Save(outFd_);
    // Drawing goes through a non-blocking descriptor of its own, so that a
    // terminal that takes nothing (a frozen remote session) cannot hold the
    // call; the descriptor the shell gets stays blocking.
    std::string again = "/proc/self/fd/" + std::to_string(outFd_);
    drawFd_ = open(again.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    TakeTerminal();
  }

  ~TerminalConsole() override {
    Restore();
    if (drawFd_ >= 0) close(drawFd_);
    if (ownsFd_) close(inFd_);
  }

  Screen& screen() override { return screen_; }

  void Flush() override {
    if (!active_) return;
    if (TakeWindowChanged()) last_.reset();
    Frame next = FrameOf(screen_);
    Send(RenderFrame(last_ ? &*last_ : nullptr, next));
    last_ = next;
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

  void Suspend() override {
    if (!active_) return;
    // Plain colours, a visible cursor, and the prompt below the screen.
    Send("\x1b[0m\x1b[?25h\x1b[25;1H\r\n");
    terminals_.Restore();
    active_ = false;
  }

  void Resume() override {
    if (active_ || restored_) return;
    TakeTerminal();
    last_.reset();
    Flush();
  }

  void Restore() override {
    Suspend();
    restored_ = true;
  }

  int TerminalFd() const override { return inFd_; }

 private:
  void TakeTerminal() {
    terminals_.Apply([](struct termios& t) { MakeConsoleRaw(t); });
    active_ = true;
  }

  void ReadKeys();
  void Send(const std::string& bytes);

  int inFd_;
  int outFd_;
  int drawFd_ = -1;  // outFd_ opened again, non-blocking; -1 if that failed
  bool ownsFd_;
  TerminalMode terminals_;
  Screen screen_;
  std::optional<Frame> last_;  // what the terminal shows; none: unknown
  KeyDecoder decoder_;
  bool active_ = false;
  bool restored_ = false;
  bool inputGone_ = false;
  bool outputGone_ = false;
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

// Writes `bytes` to the terminal. One that takes nothing for half a minute
// is given up: the door goes on without drawing rather than stop the call.
void TerminalConsole::Send(const std::string& bytes) {
  constexpr int64_t kStalledMilliseconds = 30000;
  int fd = drawFd_ >= 0 ? drawFd_ : outFd_;
  size_t sent = 0;
  int64_t progress = MonotonicMilliseconds();
  while (!outputGone_ && sent < bytes.size()) {
    if (TerminateArrived() || HangupArrived()) return;
    ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += n;
      progress = MonotonicMilliseconds();
    } else if (n < 0 && errno == EAGAIN) {
      int64_t waited = MonotonicMilliseconds() - progress;
      if (waited >= kStalledMilliseconds) {
        outputGone_ = true;
        return;
      }
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, static_cast<int>(kStalledMilliseconds - waited));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      outputGone_ = true;
    }
  }
}

class HeadlessConsole final : public Console {
 public:
  Screen& screen() override { return screen_; }
  void Flush() override {}
  std::optional<Key> PollKey() override { return std::nullopt; }
  int PollFd() const override { return -1; }
  void Suspend() override {}
  void Resume() override {}
  void Restore() override {}

 private:
  Screen screen_;
};

}  // namespace

std::unique_ptr<Console> OpenConsole(const char* setting, bool stdioIsLine) {
  if (setting == nullptr) {
    if (!stdioIsLine && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO,
                                               false);
    }
    return NewHeadlessConsole();
  }
  if (std::strcmp(setting, "none") == 0) return NewHeadlessConsole();
  // Blocking, so that the shell it is handed to reads it as usual.
  int fd = open(setting, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, std::string("console ") + setting);
  return std::make_unique<TerminalConsole>(fd, fd, true);
}

std::unique_ptr<Console> NewHeadlessConsole() {
  return std::make_unique<HeadlessConsole>();
}

}  // namespace tresk
