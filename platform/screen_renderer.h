#ifndef TRESK_PLATFORM_SCREEN_RENDERER_H_
#define TRESK_PLATFORM_SCREEN_RENDERER_H_

// Drawing the PC screen on an xterm or VT100-style terminal: cursor
// positioning, SGR colours with the PC palette mapped to the ANSI one, and
// code page 437 glyphs as UTF-8.

#include <array>
#include <string>

#include "platform/screen.h"

namespace tresk {

// What a terminal shows: the cells and the cursor.
struct Frame {
  std::array<std::array<Cell, Screen::kColumns>, Screen::kRows> cells;
  int row = 1;     // 1-based
  int column = 1;  // 1-based, at most kColumns
  bool cursorVisible = true;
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

}  // namespace tresk

#endif  // TRESK_PLATFORM_SCREEN_RENDERER_H_
