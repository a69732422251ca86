#include "door/chat.h"

#include <optional>
#include <string>
#include <string_view>

#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_lines.h"

namespace tresk {

namespace {

constexpr unsigned char kEscape = 27;
constexpr unsigned char kBackspace = 8;

// The loop sleeps at most this long; the wait itself wakes earlier for a
// byte, a key or the next minute of the status line.
constexpr int kLongestSleep = 60000;

// A caller who sends without pause never lets the loop sleep, and output
// goes out before every sleep; beyond this many echoes it goes out anyway.
constexpr int kEchoesPerFlush = 256;

constexpr char kChatHeader[] =
    "[Chat now active!  System Operator press ESC to end]";
constexpr char kChatEnd[] =
    "End CHAT Mode........  Press [ENTER] to continue...";

// Shows `text` in `colour` on the local screen and sends it to the caller;
// a carriage return takes a line feed with it to the caller. The colour is
// set again after PrintColoured: a repaint of the top line inside it leaves
// the screen in grey.
void Echo(Door& door, DoorColour colour, std::string_view text) {
  PrintColoured(door, colour, "");
  ColourPair pair = LocalColour(colour);
  door.sysop.screen().SetColour(pair.foreground, pair.background);
  door.sysop.screen().Write(text);
  SendToCaller(door, text);
  if (text == "\r") SendToCaller(door, "\n");
}

// Clears the caller's screen and turns the local one into the chat
// window under a header on row 3. Returns the door time the caller had
// left.
double OpenChat(Door& door) {
  double chatTimeLeft = door.time.end - door.time.clock.SecondsOfDay();
  door.output.pendingPrefix = "\f";
  PrintLine(door);

  Screen& screen = door.sysop.screen();
  screen.ClearWindow();
  screen.SetWindow(3, 23);
  screen.ShowCursor(false);
  screen.SetColour(door.node.config.statusForeground,
                   door.node.config.statusBackground);
  screen.Locate(3, 1);
  screen.Write(std::string(80, ' '));
  screen.Locate(3, 1);
  screen.Write(std::string(14, ' ') + kChatHeader);
  screen.SetWindow(4, 23);

  door.output.pendingPrefix = "CHAT now active...";
  PrintLine(door);
  PrintLine(door);
  screen.Locate(screen.Row(), 1);
  CarrierCheck(door);
  return chatTimeLeft;
}

void CloseChat(Door& door, double chatTimeLeft) {
  double now = door.time.clock.SecondsOfDay();
  door.time.end = now + chatTimeLeft;
  if (door.input.inReadLine) door.input.deadline = now + kResumedInputSeconds;
  PrintLine(door);
  PrintColouredLine(door, DoorColour::kBrightWhite, kChatEnd);
  door.output.colours = FillColourTable(door.caller.graphicsMode);
  DrawStatusLines(door, StatusLine::kMain);
  door.sysop.screen().SetWindow(2, 23);
  door.sysop.screen().ClearWindow();
  PrintLine(door);
}

// One character from the caller, echoed as it came: every byte but a
// backspace, a line feed after a carriage return included, as the caller's
// screen has always shown it.
void CallerCharacter(Door& door, unsigned char ch) {
  if (ch == kBackspace) {
    EraseOnBothSides(door);
    return;
  }
  char c = static_cast<char>(ch);
  Echo(door, DoorColour::kBrightCyan, std::string_view(&c, 1));
}

// One key from the sysop; false for Escape, which ends the chat. A key
// without a character of its own goes out as its two-byte code.
bool SysopKey(Door& door, Key key) {
  if (key.ch == kEscape) return false;
  if (key.ch == kBackspace) {
    EraseOnBothSides(door);
    return true;
  }
  std::string text(1, static_cast<char>(key.ch));
  if (key.ch == 0) text += static_cast<char>(key.scan);
  Echo(door, DoorColour::kBrightWhite, text);
  return true;
}

// Runs until the sysop presses Escape. The caller's characters come
// first; the console is read only when none is waiting. Each pass takes
// one character at most and sleeps when there is nothing to take.
void ChatLoop(Door& door) {
  int echoesSinceFlush = 0;
  for (;;) {
    if (door.Remote() && door.output.line->ByteWaiting()) {
      CallerCharacter(door, door.output.line->ReadByte());
      if (++echoesSinceFlush >= kEchoesPerFlush) {
        FlushOutput(door);
        echoesSinceFlush = 0;
      }
      continue;
    }
    CarrierCheck(door);
    std::optional<Key> key = NextConsoleKey(door);
    if (!key) {
      // A hot key free to run is run by the next CarrierCheck, so the loop
      // must not sleep first. (A second F7 stays queued, held, for the
      // whole chat; it must not keep the loop awake.)
      if (!HotKeysRunnable(door)) WaitForInput(door, kLongestSleep);
      echoesSinceFlush = 0;
      continue;
    }
    if (!SysopKey(door, *key)) return;
  }
}

}  // namespace

void SysopChat(Door& door) {
  double chatTimeLeft = OpenChat(door);
  ChatLoop(door);
  CloseChat(door, chatTimeLeft);
}

}  // namespace tresk
