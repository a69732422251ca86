#include "utility/utility_screen.h"

#include "platform/cp437.h"

namespace tresk {

namespace {

constexpr int kRuleWidth = 78;

// PC colours 0 to 7 as ANSI colour numbers.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Sgr(int colour) {
  std::string sgr = "\x1b[0;";
  if (colour >= 8) sgr += "1;";
  sgr += "3" + std::to_string(kAnsiColour[colour & 7]) + ";40m";
  return sgr;
}

// Code page 437 text as the terminal shows it: every byte as the glyph the
// PC drew for it. Control bytes from the game's files (a caller's ESC in a
// box's contents) thus show as glyphs and never drive the terminal.
std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      AppendCp437Utf8(byte, out);
    }
  }
  return out;
}

}  // namespace

std::string RuleText() { return Glyphs(glyph::kHorizontal, kRuleWidth); }

void UtilityScreen::SetColour(int colour) {
  if (!terminal_ || colour == colour_) return;
  colour_ = colour;
  out_ << Sgr(colour);
}

void UtilityScreen::Write(std::string_view text) {
  if (terminal_) {
    out_ << TerminalText(text);
  } else {
    out_ << text;
  }
}

void UtilityScreen::WritePieces(std::initializer_list<ColouredText> pieces) {
  for (const ColouredText& piece : pieces) {
    SetColour(piece.colour);
    Write(piece.text);
  }
}

void UtilityScreen::Line(std::string_view text) {
  Write(text);
  out_ << '\n';
}

void UtilityScreen::EmptyLines(int count) {
  for (int i = 0; i < count; ++i) out_ << '\n';
}

void UtilityScreen::Rule() { Line(RuleText()); }

void UtilityScreen::Clear() {
  if (terminal_) out_ << "\x1b[2J\x1b[H";
}

void UtilityScreen::ResetMode() {
  if (!terminal_) return;
  out_ << "\x1b[0m";
  colour_ = -1;
}

void UtilityScreen::EndForError() {
  if (!terminal_) return;
  ResetMode();
  out_ << '\n';
  Flush();
}

}  // namespace tresk
