#include "game/tresk_state_files.h"

#include <cmath>

#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_error.h"

namespace tresk {

namespace {

constexpr int kLowestDialNumber = 1;
constexpr int kHighestDialNumber = 99;
// The scrambler never draws 99: its numbers run from 1 to 98.
constexpr int kHighestScrambled = 98;

int DialNumber(int number) {
  return number < kLowestDialNumber || number > kHighestDialNumber ? 1 : number;
}

// A switch line is on only when it is the single letter Y, in either case.
bool SwitchOn(const std::string& line) { return UpperCase(line) == "Y"; }

}  // namespace

int TreskDatNumber(const std::string& line) {
  double value = std::nearbyint(NumericValue(line));
  if (!(value >= -32768.0 && value <= 32767.0)) {
    throw DosError{dos::kOverflow, "TRESK.DAT: number out of range: " + line};
  }
  return static_cast<int>(value);
}

bool LoadTreskStatus(Door& door) {
  TextReader file(door.node.files, door.node.Path("TRESK.SYS"));
  return UpperCase(file.Required()) == "OPEN";
}

void LoadTreskState(Door& door, std::mt19937& random, TreskState& state) {
  {
    TextReader file(door.node.files, door.node.Path("TRESK.DAT"));
    for (int& number : state.combination) {
      number = TreskDatNumber(file.Required());
    }
    state.contents = file.Required();
    state.stethoscopeWorking = SwitchOn(file.Required());
    state.scramblerOn = SwitchOn(file.Required());
    state.alarmLimit = TreskDatNumber(file.Required());
    state.boxAttemptLimit = TreskDatNumber(file.Required());
  }
  state.scramblerText = state.scramblerOn ? "On!" : "Off...";
  state.stethoscopeText = state.stethoscopeWorking ? "Working!" : "Broke...";
  std::uniform_int_distribution<int> draw(kLowestDialNumber, kHighestScrambled);
  for (int& number : state.combination) {
    number = DialNumber(number);
    int scrambled = draw(random);
    if (state.scramblerOn) number = scrambled;
  }
  TextReader lastPlay(door.node.files, door.node.Path("LASTPLAY.DAT"));
  state.lastPlayer = lastPlay.Required();
}

void MarkTreskOpen(Door& door) {
  if (door.caller.LocalTestRun()) return;
  ReplaceFile(door.node.files, door.node.Path("TRESK.SYS"), "OPEN\r\n");
}

void SaveLastPlayer(Door& door, const std::string& callerName) {
  if (door.caller.comPort == "0") return;
  ReplaceFile(door.node.files, door.node.Path("LASTPLAY.DAT"),
              callerName + "\r\n");
}

TextReader OpenBulletin(Door& door) {
  return TextReader(door.node.files, door.node.Path("tresk.bul"));
}

}  // namespace tresk
