/*
 * Plays the dialling as a loop of attempts, each of three turns. An entry stays text from start to
 * end: what the caller typed, or the message that takes its place, is judged, shown as the
 * dialling and kept for the next attempt's screen. The attempt count and the last entries live in
 * the game's play record, so they outlast a return to the menu. Sounding the alarm and opening the
 * Tresk both leave for good, which the loop relies on.
 */
#include "game/crack_tresk.h"

#include <array>
#include <string>

#include "door/colour_names.h"
#include "door/input.h"
#include "door/output.h"
#include "formats/text.h"
#include "game/tresk_outcomes.h"
#include "platform/cp437.h"

namespace tresk {

namespace {

using Entries = std::array<std::string, 3>;

struct Turn {
  const char* prompt;
  const char* dots;
  const char* aboveMessage;  // the third turn's message is shorter
  const char* dialling;
};

// The rows are in dialling order, because one index picks the turn, the entry and the number of
// the combination.
constexpr Turn kTurns[3] = {
    {" Dial Right to", "...: ", "Number off the Dial!", " Dialing Right...: "},
    {" Dial Left to", "....: ", "Number off the Dial!", " Dialing Left....: "},
    {" Dial Right to", "...: ", "Number off Dial!", " Dialing Right...: "},
};

constexpr char kClick[] = " - Click! Got it!";

// Drawn after the count has gone up but before the new answers are in, so it shows the current
// attempt's number beside the previous attempt's entries.
void DrawAttemptScreen(Game& game) {
  Door& door = game.door;
  door.sysop.statusCombination = game.state.combination;
  NewScreen(door, StatusLine::kCombination);
  PrintLine(door);
  PrintPieces(door, {{kYellow, "                         Alarm set for "},
                     {kCyan, NumberText(game.state.alarmLimit)},
                     {kYellow, " attempts."}});
  PrintEmptyLines(door, 2);
  PrintColouredLine(door, kWhite,
                    "    The Last Combination you attempted was...  ");
  for (int n = 0; n < 3; ++n) {
    std::string number = "    " + std::to_string(n + 1) + " - [";
    PrintPieces(
        door,
        {{kCyan, number}, {kWhite, game.play.lastDialled[n]}, {kCyan, "]"}});
    PrintLine(door);
  }
  PrintPieces(door, {{kYellow, "    Your Stethoscope is: "},
                     {kWhite, game.state.stethoscopeText}});
  PrintLine(door);
  PrintPieces(door,
              {{kYellow, "    Attempt Number.....: "},
               {kWhite, " [" + std::to_string(game.play.attemptCount) + "]"}});
  PrintLine(door);
  PrintColouredLine(door, kBlue, Glyphs(glyph::kHorizontal, 78));
  PrintLine(door);
}

// The caller's answer to one turn, or the message that replaces it.
std::string DialOneTurn(Door& door, const Turn& turn) {
  PrintPieces(door, {{kCyan, turn.prompt}, {kWhite, turn.dots}});
  std::string entry = UpperCase(ReadLine(door));
  // Tested first because empty text also has the value 0 and would otherwise get the message for
  // numbers below 1.
  if (entry.empty()) return "Number not on Dial!";
  double value = NumericValue(entry);
  if (value > 99) return turn.aboveMessage;
  // Text that begins with a letter has the value 0 and ends up here too. From 1 to 99 the entry is
  // returned as typed, not as a number.
  if (value < 1) return "Number off the Dial!";
  return entry;
}

// Compares values, not spelling. A message standing in for an entry begins with a letter and so
// counts as 0, which cannot match a number from 1 to 99.
bool RightNumber(const std::string& entry, int number) {
  return NumericValue(entry) == number;
}

// Expects the entries after judging, with any click already added, and pauses after each so that
// the results appear one at a time.
void ShowDialling(Door& door, const Entries& entries) {
  for (int n = 0; n < 3; ++n) {
    PrintPieces(door, {{kYellow, kTurns[n].dialling}, {kCyan, entries[n]}});
    PrintLine(door);
    Pause(door, 2);
  }
}

// Asks until the answer is Y, N or empty; true to play again.
bool PlayAgain(Door& door) {
  for (;;) {
    PrintPieces(door, {{kWhite, " " + TrimLeft(door.sysop.minutesShown) +
                                    " Min. Remaining"},
                       {kCyan, " - Play again?"},
                       {kBlue, " ["},
                       {kYellow, "Y/n"},
                       {kBlue, "] "},
                       {kWhite, ""}});
    std::string answer = UpperCase(ReadLine(door));
    if (answer == "Y" || answer.empty()) return true;
    if (answer == "N") return false;
  }
}

}  // namespace

void CrackTresk(Game& game) {
  Door& door = game.door;
  CallerActivity in(door, "Tresk");
  const auto& combination = game.state.combination;
  for (;;) {
    // Tested before the count goes up: with a limit of 3 and a count starting at 0, attempts 1, 2
    // and 3 are played and the alarm sounds on the way into the fourth.
    if (game.play.attemptCount >= game.state.alarmLimit) SoundAlarm(game);
    ++game.play.attemptCount;
    DrawAttemptScreen(game);
    Entries entries;
    // All three answers are taken before any is judged, so a wrong first number does not give
    // itself away early.
    for (int n = 0; n < 3; ++n) entries[n] = DialOneTurn(door, kTurns[n]);
    bool allRight = true;
    for (int n = 0; n < 3; ++n) {
      bool right = RightNumber(entries[n], combination[n]);
      allRight = allRight && right;
      // Added only after RightNumber has seen the bare entry. Without a working stethoscope a
      // right number looks like any other.
      if (right && game.state.stethoscopeWorking) entries[n] += kClick;
    }
    // Stored with the clicks, so a right 12 shows as "12 - Click! Got it!" on the next attempt's
    // screen.
    game.play.lastDialled = entries;
    ShowDialling(door, entries);
    // Does not return, so the lines below are reached only when at least one number was wrong.
    if (allRight) OpenTresk(game);
    PrintLine(door);
    PrintColoured(door, kCyan, "    The Tresk is still closed!  ");
    if (!PlayAgain(door)) {
      RecordDeclinedGame(game);
      return;
    }
  }
}

}  // namespace tresk
