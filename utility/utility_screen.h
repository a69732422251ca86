#ifndef TRESK_UTILITY_UTILITY_SCREEN_H_
#define TRESK_UTILITY_UTILITY_SCREEN_H_

// The utility's output: lines of code page 437 text in PC colours on black.
// On a terminal, colours and clearing are escape sequences and the text is
// UTF-8; elsewhere the same texts go out as raw bytes with no sequences.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace tresk {

// PC palette numbers the utility writes in.
namespace pc {
inline constexpr int kGrey = 7;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
}  // namespace pc

// One run of text in one colour (a PC palette number).
struct ColouredText {
  int colour;
  std::string_view text;
};

class UtilityScreen {
 public:
  UtilityScreen(std::ostream& out, bool terminal)
      : out_(out), terminal_(terminal) {}

  // Sets the foreground colour (a PC palette number) for what follows.
  void SetColour(int colour);
  // Writes `text` without ending the line.
  void Write(std::string_view text);
  // Writes each piece in its colour without ending the line.
  void WritePieces(std::initializer_list<ColouredText> pieces);
  // Writes `text` and ends the line.
  void Line(std::string_view text = {});
  // Writes `count` empty lines.
  void EmptyLines(int count);
  // A line of 78 horizontal-line characters.
  void Rule();
  void Clear();
  // Back to the terminal's own colours, as a text mode reset left the PC.
  void ResetMode();
  // Leaves the output fit for a message after it: the terminal's own
  // colours, on a line of its own.
  void EndForError();
  void Flush() { out_.flush(); }

 private:
  std::ostream& out_;
  bool terminal_;
  int colour_ = -1;  // unknown: the next SetColour() always writes
};

// 78 times code page 437 character 196.
std::string RuleText();

}  // namespace tresk

#endif  // TRESK_UTILITY_UTILITY_SCREEN_H_
