#ifndef TRESK_PLATFORM_CALLER_TERMINAL_H_
#define TRESK_PLATFORM_CALLER_TERMINAL_H_

// Lines that wrap the caller's line for the terminals callers use today.
// Each one translates on the way out and in and passes everything else to
// the line it wraps.

#include <memory>

#include "platform/line.h"

namespace tresk {

// How the caller's terminal treats the bytes the door has always sent.
struct CallerTerminal {
  // DEL (127) from the caller is a backspace, and in ANSI mode every form
  // feed sent is followed by cursor home and erase display, for terminals
  // that do not clear on a form feed.
  bool modern = false;
  // Bytes 128 to 255 go out as the UTF-8 of their code page 437 glyphs, and
  // the caller's UTF-8 characters come in as code page 437 bytes.
  bool utf8 = false;
  // The caller's UTF-8 characters come in as code page 437 bytes, with
  // `utf8` or without it: for hosts that convert only what the door sends.
  bool utf8Input = false;

  bool DecodesInput() const { return utf8 || utf8Input; }
};

// `line` as a terminal of `terminal`'s kind sees it; `ansi` tells whether
// the call sends ANSI sequences. With neither setting, `line` itself.
std::unique_ptr<Line> ForCallerTerminal(std::unique_ptr<Line> line,
                                        const CallerTerminal& terminal,
                                        bool ansi);

}  // namespace tresk

#endif  // TRESK_PLATFORM_CALLER_TERMINAL_H_
