#ifndef TRESK_DOOR_DOOR_H_
#define TRESK_DOOR_DOOR_H_

// The door's state for one run: the configuration, the caller's session,
// the output and input state, and the platform it runs on. One object owns
// it; every operation of the door takes it by reference.

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "door/caller_session.h"
#include "door/door_clock.h"
#include "door/door_colour.h"
#include "door/door_config.h"
#include "platform/platform.h"

namespace tresk {

// Which first status line NewScreen draws.
enum class StatusLine { kMain, kCombination, kBox };

// The sysop's hot keys.
enum class HotKey { kSendBack, kLockOut, kChat, kShell, kAddMinute,
                    kTakeMinute, kIgnore };
inline constexpr int kHotKeyCount = 7;

struct HotKeyState {
  std::deque<HotKey> pending;               // pressed, not yet run
  std::array<bool, kHotKeyCount> running{};  // handler on the stack
  bool armed = false;
};

struct Door {
  explicit Door(Platform& p) : platform(p), clock(p.clock) {}

  Platform& platform;
  DoorClock clock;
  DoorConfig config;
  CallerSession session;
  std::unique_ptr<Line> line;  // open in remote runs only

  // Output.
  ColourTable colours;          // the caller's colour sequences
  std::string pendingPrefix;    // goes in front of the caller's next text
  int pageLineCount = 0;
  bool nonStop = false;

  // Input.
  std::string typeAhead;
  std::deque<Key> keyboard;     // console keys that are no hot keys
  bool inReadLine = false;      // a ReadLine is waiting
  double inputDeadline = 0;     // its time-out, in door seconds

  // Status lines.
  std::string minutesShown;
  std::array<int, 3> statusCombination{};  // shown while dialling
  long statusBoxNumber = 0;                // shown while cracking a box
  std::string statusBoxCombination;
  HotKeyState hotKeys;

  std::string doorName;  // set by the game start

  // A failure whose door.err entry waits until the caller has seen the
  // screens of what was saved; whichever exit comes first writes it.
  int heldErrorNumber = 0;

  // The path of a DOS name, looked up from the working directory.
  std::string Path(const std::string& dosName) const;
  // The whole minutes left, floor((sessionEnd - now) / 60).
  long long MinutesLeft();
  bool Remote() const { return !session.localMode && line != nullptr; }
  Console& console() { return platform.console; }
  Screen& screen() { return platform.console.screen(); }
};

// Thrown by every exit once its steps are done: it unwinds to main, which
// returns 0. It derives from nothing, so no ordinary catch takes it.
struct DoorExit {};

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_H_
