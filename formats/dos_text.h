#ifndef TRESK_FORMATS_DOS_TEXT_H_
#define TRESK_FORMATS_DOS_TEXT_H_

// DOS text as bytes: lines ended by LF with an optional CR before it, a
// last line without an end counts, a line longer than kMaxTextLine is cut
// there, and a Ctrl-Z in what a line keeps ends the text. Every reader of a
// text file parses its bytes through this.

#include <string>
#include <string_view>
#include <vector>

namespace tresk {

// Lines longer than this are cut; the rest of the line is skipped. It keeps
// a 10 MB line in a drop file from costing 10 MB.
inline constexpr size_t kMaxTextLine = 32767;

class DosText {
 public:
  // `bytes` must outlive the DosText. `name` names the text in errors.
  explicit DosText(std::string_view bytes, std::string name = "")
      : bytes_(bytes), name_(std::move(name)) {}

  // The next line without its end; false at the end of the text.
  bool Next(std::string& line);
  // The next line; throws DosError 62 (input past end) at the end.
  std::string Required();
  // How many lines Next() has given.
  int LineNumber() const { return lineNumber_; }

 private:
  std::string_view bytes_;
  std::string name_;
  size_t pos_ = 0;
  bool ended_ = false;
  int lineNumber_ = 0;
};

// Every line of `bytes`.
std::vector<std::string> DosTextLines(std::string_view bytes);

}  // namespace tresk

#endif  // TRESK_FORMATS_DOS_TEXT_H_
