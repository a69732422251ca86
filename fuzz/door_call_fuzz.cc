// A whole call on the fake platform, where what comes from outside is
// fuzzed: the drop file, the caller's bytes, the sysop's TRESK.DAT, BOX.DAT
// and DOOR.CFG, whose lines that name paths (the drop-file and log
// directories, the news files) stay fixed, so that the door writes only in
// its scratch directory.
//
// The input is up to five parts split at "\n==\n": DOOR.SYS, the bytes the
// caller types at once, TRESK.DAT, BOX.DAT and DOOR.CFG. A part left out
// takes a sound default (no caller bytes, no BOX.DAT).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/startup.h"
#include "fuzz/fuzz_support.h"
#include "game/game_start.h"
#include "tests/support/fake_platform.h"

namespace {

using tresk::fuzz::Check;

constexpr std::string_view kSeparator = "\n==\n";

std::vector<std::string_view> SplitParts(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 4) {
    size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

// DOOR.CFG from `fuzzed` with its path lines put back to the board's own.
std::string DoorCfg(std::string_view fuzzed) {
  std::vector<std::string> lines;
  for (size_t at = 0;;) {
    size_t end = fuzzed.find('\n', at);
    lines.emplace_back(fuzzed.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  const std::pair<size_t, const char*> kPaths[] = {
      {0, "\r"}, {7, "\r"}, {8, "news.txt\r"}, {9, "news.ans\r"}};
  for (const auto& [index, path] : kPaths) {
    if (index < lines.size()) lines[index] = path;
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

void WriteBoard(const tresk::fuzz::ScratchDir& dir,
                const std::vector<std::string_view>& parts) {
  dir.Write("DOOR.CFG",
            parts.size() > 4
                ? DoorCfg(parts[4])
                : "\r\nFuzz Board\r\nspare\r\nspare\r\nNO\r\n15\r\n1\r\n\r\n"
                  "news.txt\r\nnews.ans\r\n5\r\n");
  dir.Write("DOOR.SYS", parts[0]);
  dir.Write("LOCKOUT.LST", "Locked Out\r\n");
  dir.Write("TRESK.SYS", "CLOSED\r\n");
  dir.Write("TRESK.DAT",
            parts.size() > 2
                ? parts[2]
                : "12\r\n34\r\n56\r\nA bag of gold\r\nY\r\nN\r\n5\r\n3\r\n");
  dir.Write("LASTPLAY.DAT", "Nobody\r\n");
  dir.Write("tresk.bul", "Welcome.\r\n");
  if (parts.size() > 3) dir.Write("BOX.DAT", parts[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = tresk::fuzz::Scratch();
  std::vector<std::string_view> parts = SplitParts(tresk::fuzz::Bytes(data, size));
  scratch.Clear();
  WriteBoard(scratch, parts);
  tresk::FakePlatform fake(tresk::FakeMorning(), scratch.path());
  if (parts.size() > 1) fake.line->Type(std::string(parts[1]), 0);
  int status = -1;
  try {
    status = tresk::RunDoor(fake.platform, {}, tresk::GameStart);
  } catch (const std::runtime_error& error) {
    // The fake clock gives up when a call would never end.
    std::fprintf(stderr, "%s\n", error.what());
    Check(false, "the call ends");
  }
  Check(status == 0, "the door returns 0");
  Check(fake.line->writesAfterClose == 0, "nothing is written after close");
  // The fake names the port only when it opened the line.
  Check(fake.line->port.empty() || fake.line->closed, "an opened line is closed");
  Check(fake.console.restored(), "the console is restored");
  return 0;
}
