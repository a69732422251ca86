// The caller's bytes as ReadLine takes them from the line: a door as
// start-up leaves it on the fake platform, the input typed at once, and a
// few lines read until the bytes run out and the keyboard time-out ends it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "door/input.h"
#include "formats/text.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/fake_platform.h"

namespace {

using tresk::fuzz::Check;

constexpr int kLinesRead = 6;

void StartCall(tresk::FakePlatform& fake, tresk::Door& door) {
  door.config.boardName = "Fuzz Board";
  door.config.lockedSpeed = "NO";
  door.config.statusForeground = 15;
  door.config.statusBackground = 1;
  door.config.inputTimeoutMinutes = "5";
  tresk::CallerSession& s = door.session;
  s.comPort = "1";
  s.connectSpeed = s.shownSpeed = s.portSpeed = "2400";
  s.callerName = "John Smith";
  s.callerLocation = "Springfield, IL";
  s.minutesLeftText = "60";
  s.graphicsMode = "G";
  door.line = fake.lines.Open("1", "2400");
  door.colours = tresk::FillColourTable(s.graphicsMode);
  door.hotKeys.armed = true;
  s.sessionStart = door.clock.SecondsOfDay();
  s.sessionEnd = s.sessionStart + 60 * 60 - 240;
}

void CheckLine(const std::string& line) {
  Check(line.size() <= 255, "ReadLine returns at most 255 characters");
  for (char c : line) {
    Check(static_cast<unsigned char>(c) >= 32, "no control byte in a line");
    Check(c != ';', "type-ahead is split off at a semicolon");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = tresk::fuzz::Scratch();
  tresk::FakePlatform fake(tresk::FakeMorning(), scratch.path());
  tresk::Door door(fake.platform);
  StartCall(fake, door);
  fake.line->Type(std::string(tresk::fuzz::Bytes(data, size)), 0);
  try {
    for (int i = 0; i < kLinesRead; ++i) CheckLine(tresk::ReadLine(door, "? "));
  } catch (const tresk::DoorExit&) {
  }
  Check(fake.line->writesAfterClose == 0, "nothing is written after close");
  scratch.Clear();
  return 0;
}
