#include "door/hot_keys.h"

#include "door/chat.h"
#include "door/drop_to_shell.h"
#include "door/exits.h"
#include "door/lockout.h"
#include "door/output.h"
#include "door/status_lines.h"

namespace tresk {

namespace {

// Keys typed at the console wait here for the door's input; beyond this
// many the oldest are dropped, so a stuck key cannot fill the memory.
constexpr size_t kKeyboardBuffer = 256;
// Hot keys pressed faster than their handlers run beyond this are dropped.
constexpr size_t kHotKeyQueue = 64;

void RunHandler(Door& door, HotKey key) {
  switch (key) {
    case HotKey::kSendBack:
      SendBackToBoard(door);
      break;
    case HotKey::kLockOut:
      LockOutNow(door);
      break;
    case HotKey::kChat:
      SysopChat(door);
      break;
    case HotKey::kShell:
      DropToDos(door);
      break;
    case HotKey::kAddMinute:
      AddMinute(door);
      break;
    case HotKey::kTakeMinute:
      TakeMinute(door);
      break;
    case HotKey::kIgnore:
      break;
  }
}

// Marks a handler as running for as long as it is on the stack.
class RunningMark {
 public:
  RunningMark(Door& door, HotKey key)
      : flag_(door.sysop.hotKeys.running[static_cast<int>(key)]) {
    flag_ = true;
  }
  ~RunningMark() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

std::optional<HotKey> MatchHotKey(const Door& door, Key key) {
  if (key.ch == 3 || key.ch == 19 || key.ch == 16) return HotKey::kIgnore;
  if (key.ch != 0) return std::nullopt;
  switch (key.scan) {
    case scan::kF2:
      return HotKey::kSendBack;
    case scan::kF3:
      return HotKey::kLockOut;
    case scan::kF7:
      if (door.caller.localMode) return std::nullopt;
      return HotKey::kChat;
    case scan::kF10:
      return HotKey::kShell;
    case scan::kUp:
      return HotKey::kAddMinute;
    case scan::kDown:
      return HotKey::kTakeMinute;
    default:
      return std::nullopt;
  }
}

void PollConsoleKeys(Door& door) {
  while (std::optional<Key> key = door.sysop.console.PollKey()) {
    std::optional<HotKey> hot;
    if (door.sysop.hotKeys.armed) hot = MatchHotKey(door, *key);
    if (hot) {
      if (*hot != HotKey::kIgnore &&
          door.sysop.hotKeys.pending.size() < kHotKeyQueue) {
        door.sysop.hotKeys.pending.push_back(*hot);
      }
      continue;
    }
    if (door.sysop.keyboard.size() >= kKeyboardBuffer)
      door.sysop.keyboard.pop_front();
    door.sysop.keyboard.push_back(*key);
  }
}

void RunHotKeys(Door& door) {
  auto& pending = door.sysop.hotKeys.pending;
  for (size_t i = 0; i < pending.size();) {
    HotKey key = pending[i];
    if (door.sysop.hotKeys.running[static_cast<int>(key)]) {
      ++i;  // held until its own handler returns
      continue;
    }
    pending.erase(pending.begin() + static_cast<long>(i));
    RunningMark mark(door, key);
    RunHandler(door, key);
    i = 0;  // the handler may have changed the queue
  }
}

bool HotKeysRunnable(const Door& door) {
  for (HotKey key : door.sysop.hotKeys.pending) {
    if (!door.sysop.hotKeys.running[static_cast<int>(key)]) return true;
  }
  return false;
}

void SendBackToBoard(Door& door) {
  CallEnds(door, "the sysop sent the caller back (F2)");
  NewScreen(door, StatusLine::kMain);
  Screen& screen = door.sysop.screen();
  screen.NewLine();
  screen.NewLine();
  screen.SetColour(15, 0);
  screen.Write(" ***** User returned to board.  No message sent  *****");
  screen.NewLine();
  screen.SetColour(7, 0);
  FlushBeforeExit(door);
  FinishExit(door);
}

void AddMinute(Door& door) {
  door.time.end += 60;
  RefreshTopLine(door);
}

void TakeMinute(Door& door) {
  door.time.end -= 60;
  RefreshTopLine(door);
}

}  // namespace tresk
