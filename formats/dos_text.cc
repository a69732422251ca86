#include "formats/dos_text.h"

#include <algorithm>

#include "platform/dos_error.h"

namespace tresk {

bool DosText::Next(std::string& line) {
  line.clear();
  if (ended_ || pos_ >= bytes_.size()) return false;
  size_t end = bytes_.find('\n', pos_);
  size_t stop = end == std::string_view::npos ? bytes_.size() : end;
  std::string_view text = bytes_.substr(pos_, stop - pos_);
  pos_ = end == std::string_view::npos ? bytes_.size() : end + 1;
  // The line is cut first; a CR that ends what is kept goes, and a Ctrl-Z
  // in it ends the text.
  text = text.substr(0, std::min(text.size(), kMaxTextLine));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (size_t z = text.find('\x1a'); z != std::string_view::npos) {
    ended_ = true;
    if (z == 0) return false;
    text = text.substr(0, z);
  }
  line.assign(text);
  ++lineNumber_;
  return true;
}

std::string DosText::Required() {
  std::string line;
  if (!Next(line)) {
    throw DosError{dos::kInputPastEnd, name_ + ": input past end"};
  }
  return line;
}

std::vector<std::string> DosTextLines(std::string_view bytes) {
  DosText text(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (text.Next(line)) lines.push_back(line);
  return lines;
}

}  // namespace tresk
