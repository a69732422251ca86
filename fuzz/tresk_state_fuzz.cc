// The game's files as the sysop edits them: the same bytes stand for
// TRESK.DAT, TRESK.SYS and LASTPLAY.DAT, so one input reaches all three.

#include <cstddef>
#include <cstdint>
#include <random>

#include "door/door.h"
#include "formats/text_file.h"
#include "fuzz/fuzz_support.h"
#include "game/tresk_state_files.h"
#include "platform/dos_error.h"
#include "platform/dos_files.h"
#include "tests/support/fake_platform.h"

namespace {

using tresk::fuzz::Check;

void CheckState(const tresk::TreskState& state) {
  for (int number : state.combination) {
    Check(number >= 1 && number <= 99, "a dial number is 1 to 99");
  }
  for (int limit : {state.alarmLimit, state.boxAttemptLimit}) {
    Check(limit >= -32768 && limit <= 32767, "a limit is a 16-bit number");
  }
  Check(state.scramblerText == (state.scramblerOn ? "On!" : "Off..."),
        "scrambler text follows the switch");
  Check(state.stethoscopeText ==
            (state.stethoscopeWorking ? "Working!" : "Broke..."),
        "stethoscope text follows the switch");
  Check(state.lastPlayer.size() <= tresk::kMaxTextLine &&
            state.contents.size() <= tresk::kMaxTextLine,
        "texts are bounded lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = tresk::fuzz::Scratch();
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  for (const char* name : {"TRESK.DAT", "TRESK.SYS", "LASTPLAY.DAT"}) {
    scratch.Write(name, bytes);
  }
  tresk::FakePlatform fake(tresk::LocalTime{}, scratch.path());
  tresk::Door door(fake.platform);
  try {
    tresk::LoadTreskStatus(door);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "TRESK.SYS: only 62");
  }
  std::mt19937 random(static_cast<unsigned>(size));
  tresk::TreskState state;
  try {
    tresk::LoadTreskState(door, random, state);
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd ||
              error.number == tresk::dos::kOverflow,
          "TRESK.DAT: only 62 or 6");
    return 0;
  }
  CheckState(state);
  return 0;
}
