/*
 * Paints the status rows at the top and bottom of the sysop's screen from the caller, clock and
 * time budget that Door holds. DrawStatusLines writes both rows in full and records the minutes
 * text in door.sysop.minutesShown. RefreshTopLine compares against that text and repaints two
 * fields in place, so it relies on an earlier full draw for the labels around them.
 */
#include "door/status_lines.h"

#include "door/exits.h"
#include "formats/text.h"

namespace tresk {

namespace {

std::string FirstLineText(SysopSide& sysop, DoorClock& clock,
                          StatusLine variant) {
  switch (variant) {
    case StatusLine::kCombination:
      return " Combination: [" + std::to_string(sysop.statusCombination[0]) +
             "] [" + std::to_string(sysop.statusCombination[1]) + "] [" +
             std::to_string(sysop.statusCombination[2]) +
             "] Date: " + clock.DateText();
    case StatusLine::kBox:
      return " Box Number..: " + NumberText(sysop.statusBoxNumber) +
             "      Combination..: " + sysop.statusBoxCombination;
    case StatusLine::kMain:
      break;
  }
  return " The Tresk 4.0           Date: " + clock.DateText();
}

void WriteAt(Screen& screen, int row, int column, const std::string& text) {
  screen.Locate(row, column);
  screen.Write(text);
}

void UseStatusColours(Screen& screen, const DoorConfig& config) {
  screen.SetColour(config.statusForeground, config.statusBackground);
}

}  // namespace

std::string HotKeyHelp() {
  return std::string("  F2=BBS F3=L/O F7=Chat F10=DOS ") + '\x18' + "/" +
         '\x19' + "=Time";
}

std::string MinutesLeftText(TimeBudget& time) {
  return NumberText(time.MinutesLeft());
}

void DrawStatusLines(Door& door, StatusLine variant) {
  Screen& screen = door.sysop.screen();
  screen.SetWindow(1, 2);
  std::string first = FirstLineText(door.sysop, door.time.clock, variant);
  door.sysop.minutesShown = MinutesLeftText(door.time);
  UseStatusColours(screen, door.node.config);
  screen.ShowCursor(false);
  WriteAt(screen, 1, 1, std::string(79, ' '));
  WriteAt(screen, 1, 1, first);
  WriteAt(screen, 1, 48, "Time: " + door.time.clock.HoursMinutes());
  // The 14-character label at column 61 puts the minutes at column 75, and "Time: " at 48 puts the
  // clock at 54. RefreshTopLine writes to those fixed columns, so move them together.
  WriteAt(screen, 1, 61, "Time Remining:" + door.sysop.minutesShown + " ");
  WriteAt(screen, 1, 80, " ");

  screen.SetWindow(24, 25);
  UseStatusColours(screen, door.node.config);
  WriteAt(screen, 24, 1, std::string(79, ' '));
  WriteAt(screen, 24, 80, " ");
  WriteAt(screen, 24, 40, HotKeyHelp());
  // Drawn after the help, so a long caller name overwrites the help from column 40 on.
  WriteAt(screen, 24, 1,
          " " + door.caller.callerName + " on at " + door.caller.shownSpeed +
              " Baud ");

  screen.SetWindow(2, 23);
  screen.SetColour(7, 0);
}

void RefreshTopLine(Door& door) {
  std::string minutes = MinutesLeftText(door.time);
  if (minutes == door.sysop.minutesShown) return;
  Screen& screen = door.sysop.screen();
  // Read before the window changes, so the cursor can return to where the door's text stood.
  int row = screen.Row();
  int column = screen.Column();
  screen.SetWindow(1, 1);
  UseStatusColours(screen, door.node.config);
  screen.ShowCursor(false);
  // Blanks the old number first: going from " 100" to " 99" would otherwise leave the last 0
  // behind.
  WriteAt(screen, 1, 75, "    ");
  WriteAt(screen, 1, 75, minutes);
  WriteAt(screen, 1, 54, door.time.clock.HoursMinutes());
  screen.SetWindow(2, 23);
  screen.Locate(row, column);
  screen.ShowCursor(true);
  door.sysop.minutesShown = minutes;
  screen.SetColour(7, 0);
  TimeLimitCheck(door);
}

}  // namespace tresk
