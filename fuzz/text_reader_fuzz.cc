// The DOS text parser under every file the programs read: its lines must be
// the lines of the whole text taken at once, by a plain reading of the
// rules.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/dos_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"

namespace {

using tresk::fuzz::Check;

// The lines of `text` by the plain rules: ended by LF with an optional CR,
// a last line without an end counted, each line cut to kMaxTextLine and
// then a CR at its end taken off, and a Ctrl-Z in what a line keeps ending
// the text.
std::vector<std::string> WholeLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string line(
        text.substr(pos, std::min(stop - pos, tresk::kMaxTextLine)));
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t z = line.find('\x1a');
    if (z != std::string::npos) {
      if (z > 0) lines.push_back(line.substr(0, z));
      break;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = tresk::fuzz::Bytes(data, size);
  std::vector<std::string> lines = tresk::DosTextLines(text);
  for (const std::string& line : lines) {
    Check(line.size() <= tresk::kMaxTextLine, "a line is cut to its limit");
    Check(line.find('\n') == std::string::npos, "a line holds no LF");
  }
  Check(lines == WholeLines(text), "parsed lines are the whole text's");
  tresk::DosText reader(text);
  for (size_t i = 0; i <= lines.size(); ++i) {
    try {
      std::string line = reader.Required();
      Check(i < lines.size() && line == lines[i], "Required reads the same lines");
    } catch (const tresk::DosError& error) {
      Check(i == lines.size() && error.number == tresk::dos::kInputPastEnd,
            "Required throws 62 only past the end");
    }
  }
  return 0;
}
