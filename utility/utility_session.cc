#include "utility/utility_session.h"

#include <istream>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/file_exists.h"

namespace tresk {

namespace {

constexpr char kBoxFileName[] = "BOX.DAT";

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
    if (line.size() < kMaxTextLine) line += static_cast<char>(c);
  }
  if (!any) throw InputEnded{};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A line typed on a UTF-8 terminal, in code page 437.
  if (io_.terminalIn) return Cp437FromUtf8(line);
  screen_.Line(line);
  return line;
}

std::string UtilitySession::Path(const std::string& dosName) const {
  return ResolveDosPath(workDir_, dosName);
}

BoxFile UtilitySession::Boxes() const { return BoxFile(Path(kBoxFileName)); }

bool UtilitySession::BoxFileExists() const {
  return FileExists(workDir_, kBoxFileName);
}

void UtilitySession::RunShell() {
  screen_.ResetMode();
  screen_.Flush();
  io_.shell.Run(-1);
}

}  // namespace tresk
