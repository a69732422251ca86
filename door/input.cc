/*
 * Reads one line of input for the door from three sources in order: type-ahead left by an earlier
 * line, the sysop's console, then the caller's line. With none ready, the loop sleeps until input
 * arrives or a timer is due, then starts over with its time-out and carrier checks. Those checks
 * can run hot keys or leave by throwing DoorExit, so a read need not return. Handlers see
 * inReadLine and may move the deadline meanwhile.
 */
#include "door/input.h"

#include <algorithm>
#include <cmath>

#include "door/door_log.h"
#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "formats/text.h"

namespace tresk {

namespace {

constexpr size_t kMaxLine = 255;
constexpr int kLongestWait = 60000;

// Milliseconds from now until the whole seconds of the day first pass
// `limit` (a check of "seconds > limit" turns true then).
int MillisecondsPast(TimeBudget& time, double limit) {
  double next = std::floor(limit) + 1;
  // With a limit of 100 and the clock at 99.5, this gives 1500 ms. The cap can end a wait early,
  // so callers must check again.
  double ms = (next - time.clock.PreciseSeconds()) * 1000.0;
  return static_cast<int>(std::clamp(ms, 1.0, double{kLongestWait}));
}

// When the minutes left on the status line change next.
int MillisecondsToNextMinute(TimeBudget& time) {
  double left = time.end - time.clock.SecondsOfDay();
  double minutes = std::floor(left / 60.0);
  // With 125 seconds left, the limit is 120 seconds before the end; one second past it, 119 are
  // left and the minute count drops from 2 to 1.
  return MillisecondsPast(time, time.end - minutes * 60.0);
}

[[noreturn]] void KeyboardTimeout(Door& door) {
  CallEnds(door, "the keyboard timed out");
  NewScreen(door, StatusLine::kMain);
  PrintEmptyLines(door, 2);
  PrintColouredLine(door, DoorColour::kBrightWhite,
                    "No input in " + door.node.config.inputTimeoutMinutes +
                        " minutes.  Returning to BBS...");
  // Drains and closes the line before logging; FinishExit then finds no line to close.
  CloseEverything(door);
  if (!door.caller.localMode) {
    LogExitLine(door, " * Keyboard timeout at....: ");
  }
  door.sysop.screen().SetColour(7, 0);
  FinishExit(door);
}

// "a;b;c" returns "a" and queues "b", CR, "c", CR, so the next two reads each end without a key
// press.
void SplitTypeAhead(CallerInput& input, std::string& line) {
  size_t semicolon = line.find(';');
  if (semicolon == std::string::npos) return;
  input.typeAhead += line.substr(semicolon + 1);
  line.resize(semicolon);
  std::replace(input.typeAhead.begin(), input.typeAhead.end(), ';', '\r');
  input.typeAhead += '\r';
}

}  // namespace

std::optional<Key> NextConsoleKey(Door& door) {
  PollConsoleKeys(door);
  if (door.sysop.keyboard.empty()) return std::nullopt;
  Key key = door.sysop.keyboard.front();
  door.sysop.keyboard.pop_front();
  return key;
}

void WaitForInput(Door& door, int maxMilliseconds) {
  // A hot key read from the console meanwhile must run now, not after a
  // sleep that nothing would cut short.
  if (HotKeysRunnable(door)) return;
  int timeout = std::min(maxMilliseconds, MillisecondsToNextMinute(door.time));
  if (door.output.line) {
    int carrier = door.output.line->CarrierPollMilliseconds();
    if (carrier > 0) timeout = std::min(timeout, carrier);
  }
  int keyTimer = door.sysop.console.PendingKeyMilliseconds();
  // A negative timer sets no limit; zero becomes 1 ms.
  if (keyTimer >= 0) timeout = std::min(timeout, std::max(keyTimer, 1));
  FlushOutput(door);
  door.platform.waiter.WaitFor(
      {.lineIn = door.Remote() ? door.output.line->PollFd() : -1,
       .consoleIn = door.sysop.console.PollFd(),
       .consoleOut = door.sysop.console.DrawFd()},
      std::max(timeout, 1));
}

std::string ReadLine(Door& door, std::string_view prompt) {
  PrintPrompt(door, prompt);
  std::string line;
  door.input.inReadLine = true;
  // Set once per line: typing does not extend it.
  door.input.deadline =
      door.time.clock.SecondsOfDay() +
      NumericValue(door.node.config.inputTimeoutMinutes) * 60.0;
  for (;;) {
    if (door.time.clock.SecondsOfDay() > door.input.deadline)
      KeyboardTimeout(door);
    unsigned char ch;
    if (!door.input.typeAhead.empty()) {
      ch = static_cast<unsigned char>(door.input.typeAhead[0]);
      door.input.typeAhead.erase(0, 1);
    } else {
      CarrierCheck(door);
      if (std::optional<Key> key = NextConsoleKey(door)) {
        ch = key->ch;  // an extended key is character 0: ignored below
      } else if (door.Remote() && door.output.line->ByteWaiting()) {
        ch = door.output.line->ReadByte();
      } else {
        WaitForInput(door, MillisecondsPast(door.time, door.input.deadline));
        continue;
      }
    }
    if (ch == 13) {
      PrintLine(door);
      break;
    }
    if (ch == 8 || ch == 7) {
      if (!line.empty()) {
        line.pop_back();
        EraseOnBothSides(door);
      }
      continue;
    }
    if (ch < 32) continue;
    char c = static_cast<char>(ch);
    door.sysop.screen().Write(std::string_view(&c, 1));
    SendToCaller(door, std::string_view(&c, 1));
    // Past 255 characters, input is still echoed but not stored.
    if (line.size() >= kMaxLine) continue;
    line += c;
    // Type-ahead skips the check above, so this one covers its stored characters.
    CarrierCheck(door);
  }
  SplitTypeAhead(door.input, line);
  door.output.pendingPrefix.clear();
  door.input.inReadLine = false;
  return line;
}

}  // namespace tresk
