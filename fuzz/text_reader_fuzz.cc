// The text reader under every file the programs read: its lines, read in
// blocks, must be the lines of the whole file taken at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace {

using tresk::fuzz::Check;

// The lines of `text` read in one piece: ended by LF with an optional CR,
// a last line without an end counted, each cut to kMaxTextLine, and a
// Ctrl-Z ending the text.
std::vector<std::string> WholeLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string line(text.substr(pos, std::min(stop - pos, tresk::kMaxTextLine)));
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
  const auto& scratch = tresk::fuzz::Scratch();
  std::string_view text = tresk::fuzz::Bytes(data, size);
  std::string path = scratch.Write("TEXT.TXT", text);
  std::vector<std::string> lines =
      tresk::ReadTextLines(tresk::PosixFileSystem(), path);
  for (const std::string& line : lines) {
    Check(line.size() <= tresk::kMaxTextLine, "a line is cut to its limit");
    Check(line.find('\n') == std::string::npos, "a line holds no LF");
  }
  Check(lines == WholeLines(text), "lines read in blocks are the whole file's");
  tresk::TextReader reader(tresk::PosixFileSystem(), path);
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
