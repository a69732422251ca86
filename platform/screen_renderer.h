#ifndef TRESK_PLATFORM_SCREEN_RENDERER_H_
#define TRESK_PLATFORM_SCREEN_RENDERER_H_

// Drawing the PC screen on an xterm or VT100-style terminal: cursor
// positioning, SGR colours with the PC palette mapped to the ANSI one, and
// code page 437 glyphs as UTF-8.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace tresk {

// What a terminal shows: the cells and the cursor.
struct Frame {
  std::array<std::array<Cell, Screen::kColumns>, Screen::kRows> cells;
  int row = 1;     // 1-based
  int column = 1;  // 1-based, at most kColumns
  bool cursorVisible = true;
  bool operator==(const Frame&) const = default;
};

Frame FrameOf(const Screen& screen);

// The bytes that turn a terminal showing `last` into one showing `next`:
// only the cells that differ are written, and a colour is set only where
// it changes. With `last` null the terminal's state is unknown: it is
// cleared and every cell is drawn.
std::string RenderFrame(const Frame* last, const Frame& next);

// The SGR sequence for a PC attribute (foreground in bits 0-3, background
// in bits 4-6), e.g. "\x1b[34;47m" for blue on grey.
std::string ColourSequence(unsigned char attr);

// Keeps one terminal showing a screen without ever waiting for it: the
// screen in memory is the state, and the terminal is sent only what turns
// what it shows into the current frame. A terminal that stops taking
// output holds at most the rest of one drawing; once it takes output again
// it gets that rest and then the difference to the frame current then, not
// the frames it missed. Each sysop screen fed from the same screen has a
// feed of its own.
class FrameFeed {
 public:
  // `fd` is non-blocking (a blocking one makes Show() wait).
  explicit FrameFeed(int fd) : fd_(fd) {}

  // Sends what the terminal takes now toward showing `frame`.
  void Show(const Frame& frame);
  // Draws `frame` and then `tail`, waiting for the terminal until
  // `deadlineMilliseconds` (monotonic). False when it took too long or has
  // gone; what it was not sent is dropped and its state becomes unknown.
  bool Finish(const Frame& frame, std::string_view tail,
              int64_t deadlineMilliseconds);
  // The terminal's state is unknown (a resized or reopened terminal): the
  // next drawing clears it and draws every cell.
  void Invalidate() { shown_.reset(); }

  // True while bytes wait for the terminal to take them.
  bool Pending() const { return !gone_ && sent_ < pending_.size(); }
  // The terminal has gone (a write failed): nothing is sent any more.
  bool Gone() const { return gone_; }
  int fd() const { return fd_; }

 private:
  // Writes pending bytes until the terminal takes no more. True when none
  // is left.
  bool SendPending();
  void Queue(const Frame& frame);

  int fd_;
  std::optional<Frame> shown_;  // what the terminal shows once sent
  std::string pending_;
  size_t sent_ = 0;
  bool gone_ = false;
};

// The monotonic clock in milliseconds.
int64_t MonotonicMilliseconds();

}  // namespace tresk

#endif  // TRESK_PLATFORM_SCREEN_RENDERER_H_
