#include "utility/utility_session.h"

#include <istream>
#include <string>

#include "formats/text_file.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/file_exists.h"

namespace tresk {

namespace {

constexpr char kBoxFileName[] = "BOX.DAT";

// Either of the PC's erase keys, whichever the terminal's own erase is.
constexpr int kBackspace = 8;
constexpr int kDelete = 127;

// Takes the last character off `line`: one byte, or on a terminal the whole
// UTF-8 sequence of the character typed last.
void EraseLastCharacter(std::string& line, bool utf8) {
  if (utf8) {
    while (!line.empty() &&
           (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) {
      line.pop_back();
    }
  }
  if (!line.empty()) line.pop_back();
}

}  // namespace

std::string UtilitySession::ReadAnswer() {
  screen_.Flush();
  std::string line;
  bool any = false;
  // An endless line costs no more than kMaxTextLine bytes: the rest of it
  // is skipped.
  for (int c; (c = io_.in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') break;
    if (c == kBackspace || c == kDelete) {
      EraseLastCharacter(line, io_.terminalIn);
    } else if (line.size() < kMaxTextLine) {
      line += static_cast<char>(c);
    }
  }
  if (!any) throw InputEnded{};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A line typed on a UTF-8 terminal, in code page 437.
  if (io_.terminalIn) return Cp437FromUtf8(line);
  screen_.Line(line);
  return line;
}

std::string UtilitySession::Path(const std::string& dosName) const {
  return ResolveDosPath(files_, workDir_, dosName);
}

BoxFile UtilitySession::Boxes() const {
  return BoxFile(files_, Path(kBoxFileName));
}

bool UtilitySession::BoxFileExists() const {
  return FileExists(files_, workDir_, kBoxFileName);
}

void UtilitySession::RunShell() {
  screen_.ResetMode();
  screen_.Flush();
  io_.shell.Run(-1);
}

}  // namespace tresk
