/*
 * Shows the fixed texts about the program between three rules, then waits in ContinuePrompt().
 * Without that wait the menu, which clears the screen first, would wipe the page before it could
 * be read.
 */
#include <string>

#include "utility/utility_actions.h"
#include "utility/utility_prompts.h"

namespace tresk {

namespace {

// What the program is and where it runs.
constexpr char kAboutName[] = "  The Tresk door game and its sysop utility";
constexpr char kAboutHome[] =
    "  Built for Linux BBS hosts; source and notes ship with the game.";
constexpr char kNoticeFirst[] =
    "  Lists, deletes and publishes safety deposit boxes, keeps the";
constexpr char kNoticeSecond[] =
    "  lock-out list and resets the Tresk for the next champion.";

}  // namespace

void ShowVersion(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.SetColour(pc::kYellow);
  screen.EmptyLines(2);
  screen.Rule();
  screen.SetColour(pc::kLightCyan);
  screen.Line();
  screen.Line(kAboutName);
  screen.Line(kAboutHome);
  screen.Line();
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.SetColour(pc::kLightCyan);
  screen.Line();
  // Indents of 24 and 33 give this line and the next the same centre: 24 + 29/2 and 33 + 11/2 are
  // both 38.5.
  screen.Line(std::string(24, ' ') + ">> The Tresk Sysop Utility <<");
  screen.Line(std::string(33, ' ') + "Version 1.0");
  screen.Line(kNoticeFirst);
  screen.Line(kNoticeSecond);
  screen.Line();
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.SetColour(pc::kGrey);
  screen.EmptyLines(4);
  ContinuePrompt(session);
}

}  // namespace tresk
