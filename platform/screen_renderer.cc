#include "platform/screen_renderer.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"

namespace tresk {

namespace {

// PC colour numbers in ANSI order: the PC has blue at 1 and red at 4,
// ANSI the other way round.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";

// Unchanged cells between two changes on a row that are written again
// rather than jumped over with a cursor move.
constexpr int kMaxGap = 8;

void MoveTo(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

// Writes cells, tracking the terminal's cursor and colour.
struct Painter {
  explicit Painter(int cursorShown) : shown(cursorShown) {}

  // Whether writing has left the cursor at `row`, `column`.
  bool At(int row, int column) const {
    return atRow == row && atColumn == column;
  }

  void Put(int row, int column, const Cell& cell) {
    if (shown != 0) {
      out += kHideCursor;  // no cursor flickering across the screen
      shown = 0;
    }
    if (!At(row, column)) MoveTo(row, column, out);
    if (cell.attr != colour) {
      if (colour < 0) out += "\x1b[0m";
      out += ColourSequence(cell.attr);
      colour = cell.attr;
    }
    AppendCp437Utf8(cell.ch, out);
    atRow = row;
    atColumn = column + 1;
  }

  std::string out;
  int shown;  // the terminal shows its cursor: 1 yes, 0 no, -1 unknown
  int atRow = 0;
  int atColumn = 0;
  int colour = -1;  // the colour set; -1 unknown
};

}  // namespace

std::string ColourSequence(unsigned char attr) {
  int foreground = attr & 0x0F;
  int background = (attr >> 4) & 0x07;
  int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7];
  return "\x1b[" + std::to_string(fg) + ";" +
         std::to_string(40 + kAnsiColour[background]) + "m";
}

Frame FrameOf(const Screen& screen) {
  Frame frame;
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      frame.cells[r][c] = screen.At(r + 1, c + 1);
    }
  }
  frame.row = screen.Row();
  frame.column = screen.Column();
  frame.cursorVisible = screen.CursorVisible();
  return frame;
}

std::string RenderFrame(const Frame* last, const Frame& next) {
  Painter painter(last == nullptr ? -1 : last->cursorVisible);
  if (last == nullptr) painter.out += "\x1b[0m\x1b[2J";
  for (int r = 0; r < Screen::kRows; ++r) {
    // The column of the next changed cell from each column on; kColumns
    // when none follows.
    std::array<int, Screen::kColumns + 1> nextChange;
    nextChange[Screen::kColumns] = Screen::kColumns;
    for (int c = Screen::kColumns - 1; c >= 0; --c) {
      bool changed =
          last == nullptr || !(last->cells[r][c] == next.cells[r][c]);
      nextChange[c] = changed ? c : nextChange[c + 1];
    }
    for (int c = nextChange[0]; c < Screen::kColumns; ++c) {
      // A short run of unchanged cells between changes is written again:
      // cheaper than moving the cursor, and text stays in one piece.
      bool bridge = painter.At(r + 1, c + 1) &&
                    nextChange[c] < Screen::kColumns &&
                    nextChange[c] - c <= kMaxGap;
      if (nextChange[c] != c && !bridge) {
        c = nextChange[c] - 1;
        continue;
      }
      painter.Put(r + 1, c + 1, next.cells[r][c]);
    }
  }
  std::string& out = painter.out;
  bool moved =
      last == nullptr || last->row != next.row || last->column != next.column;
  if (moved || !out.empty()) MoveTo(next.row, next.column, out);
  if (next.cursorVisible && painter.shown != 1) {
    out += kShowCursor;
  } else if (!next.cursorVisible && painter.shown != 0) {
    out += kHideCursor;
  }
  return out;
}

int64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool FrameFeed::SendPending() {
  while (!gone_ && sent_ < pending_.size()) {
    ssize_t n = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;
    } else {
      gone_ = true;  // EIO of a closed terminal, EBADF: nobody to draw for
    }
  }
  if (gone_) return true;
  pending_.clear();
  sent_ = 0;
  return true;
}

void FrameFeed::Queue(const Frame& frame) {
  if (shown_ && *shown_ == frame) return;
  pending_ = RenderFrame(shown_ ? &*shown_ : nullptr, frame);
  sent_ = 0;
  shown_ = frame;
}

void FrameFeed::Show(const Frame& frame) {
  if (gone_ || !SendPending()) return;
  Queue(frame);
  SendPending();
}

bool FrameFeed::Finish(const Frame& frame, std::string_view tail,
                       int64_t deadlineMilliseconds) {
  bool framed = false;
  while (!gone_) {
    if (SendPending()) {
      if (framed) return true;
      Queue(frame);
      pending_.append(tail);
      framed = true;
      continue;
    }
    int64_t left = deadlineMilliseconds - MonotonicMilliseconds();
    if (left <= 0) break;
    struct pollfd p = {fd_, POLLOUT, 0};
    // A signal cuts the poll short, never the drawing: the loop goes on
    // until the deadline.
    poll(&p, 1, static_cast<int>(left));
  }
  // Cut off, perhaps inside a sequence: the next drawing starts with ESC,
  // which ends any sequence left open, and redraws everything.
  pending_.clear();
  sent_ = 0;
  shown_.reset();
  return false;
}

}  // namespace tresk
