/*
 * Turns the game's small text files into a TreskState and writes two of them back. The Load
 * functions build a path through the door's node, read the bytes and hand them to Parse functions
 * that open no file themselves. LoadTreskState then works on the parsed values: it sets the
 * display texts, brings the combination into the dial's range and applies the scrambler. Nothing
 * here catches an exception, so a fault in a file reaches the caller.
 */
#include "game/tresk_state_files.h"

#include <cmath>

#include "formats/dos_text.h"
#include "formats/text.h"
#include "formats/text_file.h"
#include "platform/dos_error.h"

namespace tresk {

namespace {

constexpr int kLowestDialNumber = 1;
constexpr int kHighestDialNumber = 99;
// The scrambler never draws 99: its numbers run from 1 to 98.
constexpr int kHighestScrambled = 98;
// The lines of TRESK.DAT: three combination numbers, the contents, two
// switches, two limits.
constexpr size_t kTreskDatLines = 8;

int DialNumber(int number) {
  return number < kLowestDialNumber || number > kHighestDialNumber ? 1 : number;
}

// A switch line is on only when it is the single letter Y, in either case.
bool SwitchOn(const std::string& line) { return UpperCase(line) == "Y"; }

}  // namespace

int TreskDatNumber(const std::string& line) {
  double value = std::nearbyint(NumericValue(line));
  // Rounding comes before the range test: 32767.4 passes as 32767, while 32767.6 becomes 32768 and
  // throws. The test is negated so that a NaN, which fails both comparisons, throws too and never
  // reaches the cast.
  if (!(value >= -32768.0 && value <= 32767.0)) {
    throw DosError{dos::kOverflow, "TRESK.DAT: number out of range: " + line};
  }
  return static_cast<int>(value);
}

bool ParseTreskStatus(std::string_view bytes, const std::string& name) {
  return UpperCase(DosText(bytes, name).Required()) == "OPEN";
}

bool LoadTreskStatus(Door& door) {
  std::string path = door.node.Path("TRESK.SYS");
  return ParseTreskStatus(ReadTextFile(door.node.files, path, 1), path);
}

void ParseTreskDat(std::string_view bytes, TreskState& state,
                   const std::string& name) {
  DosText text(bytes, name);
  // Each Required() takes the next line, so the order of these statements is the file's layout and
  // must not change.
  for (int& number : state.combination) {
    number = TreskDatNumber(text.Required());
  }
  state.contents = text.Required();
  state.stethoscopeWorking = SwitchOn(text.Required());
  state.scramblerOn = SwitchOn(text.Required());
  state.alarmLimit = TreskDatNumber(text.Required());
  state.boxAttemptLimit = TreskDatNumber(text.Required());
}

std::string ParseLastPlayer(std::string_view bytes, const std::string& name) {
  return DosText(bytes, name).Required();
}

void LoadTreskState(Door& door, std::mt19937& random, TreskState& state) {
  const std::string dat = door.node.Path("TRESK.DAT");
  ParseTreskDat(ReadTextFile(door.node.files, dat, kTreskDatLines), state, dat);
  state.scramblerText = state.scramblerOn ? "On!" : "Off...";
  state.stethoscopeText = state.stethoscopeWorking ? "Working!" : "Broke...";
  std::uniform_int_distribution<int> draw(kLowestDialNumber, kHighestScrambled);
  for (int& number : state.combination) {
    number = DialNumber(number);
    // Drawn even with the scrambler off, so the generator moves on either way.
    int scrambled = draw(random);
    if (state.scramblerOn) number = scrambled;
  }
  const std::string lastPlay = door.node.Path("LASTPLAY.DAT");
  state.lastPlayer =
      ParseLastPlayer(ReadTextFile(door.node.files, lastPlay, 1), lastPlay);
}

void MarkTreskOpen(Door& door) {
  if (door.caller.LocalTestRun()) return;
  // ParseTreskStatus compares the whole first line, so nothing else may stand beside the word.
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
