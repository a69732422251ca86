// DOOR.SYS and DOOR32.SYS as a BBS leaves them: any bytes, any length, read
// exactly and relaxed.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "door/drop_file.h"
#include "formats/dos_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"

namespace {

using tresk::fuzz::Check;

// Compares by content, because the left side is a std::string. An empty literal in the list
// therefore lets an empty value pass.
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

// Takes either outcome of a parse. A failure is checked for its number and line and ends there,
// since it carries no values to look at.
void CheckValues(const tresk::DropFileResult& result, bool strict) {
  if (const auto* error = std::get_if<tresk::DropFileError>(&result)) {
    Check(error->number == tresk::dos::kInputPastEnd ||
              error->number == tresk::dos::kDeviceUnavailable,
          "a drop file fails with 62 or 68");
    Check(error->line >= 1, "a failure names a line");
    return;
  }
  const auto& values = std::get<tresk::DropFileValues>(result);
  if (strict) {
    Check(OneOf(values.comPort, {"0", "1", "2", ""}),
          "port is 0, 1, 2 or none");
  } else {
    // The order of the tests matters: stoi throws on empty text, and two characters at most keep
    // it from overflowing. Turning the number back into text catches spare characters, as "07"
    // comes back as "7" and fails.
    Check(values.comPort.empty() ||
              (values.comPort.size() <= 2 &&
               std::to_string(std::stoi(values.comPort)) == values.comPort),
          "port is 0 to 99 or none");
  }
  // The comparison binds tighter than the "or". Without a line name, exactly one of port and
  // problem must be filled in; a line name lifts that rule.
  Check(values.comPort.empty() == !values.portProblem.empty() ||
            !values.lineName.empty(),
        "an unknown port says why");
  Check(OneOf(values.graphicsMode, {"G", "M", ""}), "graphics is G, M or none");
  Check(values.localMode == (values.comPort == "0"), "local means COM0");
  for (const std::string* field :
       {&values.connectSpeed, &values.callerName, &values.callerLocation,
        &values.minutesLeftText}) {
    Check(FitsALine(*field), "a field is one bounded line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  CheckValues(tresk::ParseDoorSys(bytes, tresk::DropFileMode::kStrict), true);
  CheckValues(tresk::ParseDoorSys(bytes, tresk::DropFileMode::kRelaxed), false);
  // The callback stands in for the test of an open socket and accepts descriptor 7 alone, so no
  // real socket is needed and "telnet:7" is the one telnet name that can pass below.
  auto door32 = tresk::ParseDoor32Sys(bytes, [](int fd) { return fd == 7; });
  CheckValues(door32, false);
  if (const auto* values = std::get_if<tresk::DropFileValues>(&door32)) {
    // CheckValues has already tied localMode to port "0", so this also rules out that port for
    // DOOR32.SYS.
    Check(!values->localMode, "DOOR32.SYS is never a local call");
    Check(OneOf(values->lineName, {"stdio", "telnet:7"}) ||
              values->comPort == "1",
          "DOOR32.SYS names stdio, an open socket or COM1");
  }
  return 0;
}
