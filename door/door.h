#ifndef TRESK_DOOR_DOOR_H_
#define TRESK_DOOR_DOOR_H_

// One call of the door, by concern: the caller, what goes out on the line
// and what comes in, the time the call may last, the sysop's side and the
// node's files. One Door owns them for the run. An operation takes the part
// it needs; one that may end the call (every output and input checkpoint
// runs the hot keys and the watchdogs) takes the whole Door.

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/caller_session.h"
#include "door/door_clock.h"
#include "door/door_colour.h"
#include "door/door_config.h"
#include "door/door_platform.h"
#include "door/lock_waits.h"
#include "platform/descriptors.h"
#include "platform/dos_error.h"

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

// The caller's line, open in remote runs only, and the state of what is
// sent on it.
struct CallerOutput {
  std::unique_ptr<Line> line;
  std::vector<FileIdentity> lineFiles;  // what the line's descriptors lead to
  std::string lineName;  // the line as opened: a device, fd:N, tcp:..., stdio
  ColourTable colours;          // the caller's colour sequences
  std::string pendingPrefix;    // goes in front of the caller's next text
  int pageLineCount = 0;
  bool nonStop = false;
};

// What the caller typed ahead, and the input being waited for.
struct CallerInput {
  std::string typeAhead;
  bool inReadLine = false;  // a ReadLine is waiting
  double deadline = 0;      // its time-out, in door seconds
};

// The time the call may last, in door seconds.
struct TimeBudget {
  explicit TimeBudget(Clock& c) : clock(c) {}

  DoorClock clock;
  double start = 0;
  double end = 0;  // moved by the sysop's time keys and the chat

  // The whole minutes left, floor((end - now) / 60).
  long long MinutesLeft();
};

// The sysop's side: the console, the keys typed there, and what the status
// rows show.
struct SysopSide {
  explicit SysopSide(SysopConsole& c) : console(c) {}

  SysopConsole& console;
  std::deque<Key> keyboard;  // console keys that are no hot keys
  HotKeyState hotKeys;
  std::string minutesShown;
  std::array<int, 3> statusCombination{};  // shown while dialling
  long statusBoxNumber = 0;                // shown while cracking a box
  std::string statusBoxCombination;

  Screen& screen() { return console.screen(); }
};

// The node directory: DOOR.CFG's settings and the game's files.
struct NodeFiles {
  NodeFiles(FileSystem& fs, std::string dir)
      : files(fs), workDir(std::move(dir)) {}

  FileSystem& files;
  std::string workDir;  // "" is the process's working directory
  DoorConfig config;

  // The path of a DOS name, looked up from the node directory.
  std::string Path(const std::string& dosName) const;
};

struct Door {
  explicit Door(Platform& p)
      : platform(p),
        lockWaitingFiles(p.files, lockWaits),
        time(p.clock),
        sysop(p.console),
        node(lockWaitingFiles, p.workDir) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Platform& platform;
  // The platform's files, whose lock waits the call serves and can end
  // (door/lock_waits.h); every file of the call goes through node.files.
  DoorLockWaits lockWaits{*this};
  LockWaitingFileSystem lockWaitingFiles;
  CallerSession caller;
  CallerOutput output;
  CallerInput input;
  TimeBudget time;
  SysopSide sysop;
  NodeFiles node;

  std::string doorName;  // set by the game start

  // How the call ended, in words for the sysop's watchers; the first exit
  // sets it.
  std::string ending;
  // Where in the game the caller is, for the sysop's watchers.
  const char* activity = "menu";

  // A failure whose door.err entry waits until the caller has seen the
  // screens of what was saved; whichever exit comes first writes it.
  std::optional<DosError> heldError;
  // Why the call failed, in one plain line for standard error once the
  // console's terminal is given back; "" when it did not.
  std::string failureReason;

  bool Remote() const { return !caller.localMode && output.line != nullptr; }
};

// Names where in the game the caller is for as long as it lives.
class CallerActivity {
 public:
  CallerActivity(Door& door, const char* where)
      : door_(door), before_(door.activity) {
    door.activity = where;
  }
  ~CallerActivity() { door_.activity = before_; }
  CallerActivity(const CallerActivity&) = delete;
  CallerActivity& operator=(const CallerActivity&) = delete;

 private:
  Door& door_;
  const char* before_;
};

// Thrown by every exit once its steps are done: it unwinds to main, which
// returns 0. It derives from nothing, so no ordinary catch takes it.
struct DoorExit {};

}  // namespace tresk

#endif  // TRESK_DOOR_DOOR_H_
