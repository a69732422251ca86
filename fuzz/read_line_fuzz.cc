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
  door.node.config.boardName = "Fuzz Board";
  door.node.config.lockedSpeed = "NO";
  door.node.config.statusForeground = 15;
  door.node.config.statusBackground = 1;
  door.node.config.inputTimeoutMinutes = "5";
  tresk::CallerSession& s = door.caller;
  s.comPort = "1";
  s.connectSpeed = s.shownSpeed = s.portSpeed = "2400";
  s.callerName = "John Smith";
  s.callerLocation = "Springfield, IL";
  s.minutesLeftText = "60";
  s.graphicsMode = "G";
  door.output.line = fake.lines.Open("1", "2400");
  door.output.colours = tresk::FillColourTable(s.graphicsMode);
  door.sysop.hotKeys.armed = true;
  door.time.start = door.time.clock.SecondsOfDay();
  door.time.end = door.time.start + 60 * 60 - 240;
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
