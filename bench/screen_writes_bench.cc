// How many writes each screen of a whole call takes to reach the caller:
// the call visits the menu and every information screen, and every write
// of the line (a flush) is counted against the screen it belongs to.
// Prints the figures; asserts nothing.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/startup.h"
#include "game/game_start.h"
#include "tests/support/fake_platform.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source = argc > 1 ? argv[1] : ".";
  char pattern[] = "/tmp/tresk-writes-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::filesystem::copy(source + "/sample/board", dir,
                        std::filesystem::copy_options::recursive);
  std::string drop;
  for (int n = 1; n <= 52; ++n) {
    drop += n == 1 ? "COM1:" : n == 19 ? "60" : n == 20 ? "GR" : "x";
    drop += "\r\n";
  }
  WriteFile(dir + "/DOOR.SYS", drop);

  tresk::LocalTime start;
  start.hour = 10;
  tresk::FakePlatform fake(start, dir);
  // One answer a second: the menu, each information screen and its pause,
  // a box list, and the goodbye.
  const char* answers[] = {"I", "",  "G", "", "V", "", "B",
                           "",  "S", "S", "", "Q", "Q"};
  int at = 1000;
  for (const char* answer : answers) {
    fake.line->Type(std::string(answer) + "\r", at);
    at += 1000;
  }
  tresk::RunDoor(fake.platform, {}, tresk::GameStart);

  // Each screen starts with a form feed; count the flushes that carried any
  // of its bytes.
  const std::string& sent = fake.line->sent;
  int screens = 0;
  int worst = 0;
  size_t flushStart = 0;
  int current = 0;
  for (size_t end : fake.line->flushEnds) {
    std::string chunk = sent.substr(flushStart, end - flushStart);
    size_t formFeeds = std::count(chunk.begin(), chunk.end(), '\f');
    if (formFeeds > 0) {
      screens += static_cast<int>(formFeeds);
      worst = std::max(worst, current);
      current = 1;
    } else {
      ++current;
    }
    flushStart = end;
  }
  worst = std::max(worst, current);
  std::printf("%-46s %10d      (%d screens, %zu bytes, %d writes)\n",
              "writes per screen (worst screen, incl. echo)", worst, screens,
              sent.size(), fake.line->flushes);
  std::printf("%-46s %10d      target <= 2  %s\n", "writes per screen", worst,
              worst <= 2 ? "ok" : "MISSED");
  std::filesystem::remove_all(dir);
  return 0;
}
