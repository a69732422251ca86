// The game's files as the sysop edits them: the same bytes stand for
// TRESK.DAT, TRESK.SYS and LASTPLAY.DAT, so one input reaches all three.

#include <cstddef>
#include <cstdint>

#include "formats/dos_text.h"
#include "fuzz/fuzz_support.h"
#include "game/tresk_state.h"
#include "game/tresk_state_files.h"
#include "platform/dos_error.h"

namespace {

using tresk::fuzz::Check;

// Runs only on a state that ParseTreskDat filled without throwing. The fields are plain ints,
// which could hold more than the 16-bit range, so the range has to be checked.
void CheckDat(const tresk::TreskState& state) {
  for (int number : state.combination) {
    Check(number >= -32768 && number <= 32767, "a number is a 16-bit number");
  }
  for (int limit : {state.alarmLimit, state.boxAttemptLimit}) {
    Check(limit >= -32768 && limit <= 32767, "a limit is a 16-bit number");
  }
  Check(state.contents.size() <= tresk::kMaxTextLine,
        "texts are bounded lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  // Each parser has its own try block, so that bytes which end too early for one file still reach
  // the next parser. Only DosError is caught; an exception of another type leaves the function and
  // counts as a crash.
  try {
    tresk::ParseTreskStatus(bytes);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "TRESK.SYS: only 62");
  }
  try {
    std::string lastPlayer = tresk::ParseLastPlayer(bytes);
    Check(lastPlayer.size() <= tresk::kMaxTextLine, "texts are bounded lines");
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "LASTPLAY.DAT: only 62");
  }
  tresk::TreskState state;
  try {
    tresk::ParseTreskDat(bytes, state);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd ||
              error.number == tresk::dos::kOverflow,
          "TRESK.DAT: only 62 or 6");
    // A parse that threw may have filled only part of the state, so CheckDat must not see it.
    return 0;
  }
  CheckDat(state);
  return 0;
}
