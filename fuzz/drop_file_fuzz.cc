// DOOR.SYS as the BBS leaves it: any bytes, any length.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/caller_session.h"
#include "formats/text_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace {

using tresk::fuzz::Check;

bool OneOf(const std::string& value, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed) {
    if (value == a) return true;
  }
  return false;
}

bool FitsALine(const std::string& field) {
  return field.size() <= tresk::kMaxTextLine &&
         field.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = tresk::fuzz::Scratch();
  std::string path = scratch.Write("DOOR.SYS", tresk::fuzz::Bytes(data, size));
  tresk::CallerSession session;
  try {
    tresk::ReadDropFile(tresk::PosixFileSystem(), path, session);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "a short file is 62");
    return 0;
  }
  Check(OneOf(session.comPort, {"0", "1", "2", ""}), "port is 0, 1, 2 or none");
  Check(OneOf(session.graphicsMode, {"G", "M", ""}), "graphics is G, M or none");
  Check(session.localMode == (session.comPort == "0"), "local means COM0");
  for (const std::string* field :
       {&session.connectSpeed, &session.callerName, &session.callerLocation,
        &session.minutesLeftText}) {
    Check(FitsALine(*field), "a field is one bounded line");
  }
  return 0;
}
