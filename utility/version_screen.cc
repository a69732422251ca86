#include <string>

#include "utility/utility_actions.h"
#include "utility/utility_prompts.h"

namespace tresk {

namespace {

// Who keeps the program, and what it is for; our own wording.
constexpr char kMakerName[] = "  The Tresk door game and its sysop utility";
constexpr char kMakerAddress[] =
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
  screen.Line(kMakerName);
  screen.Line(kMakerAddress);
  screen.Line();
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.SetColour(pc::kLightCyan);
  screen.Line();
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
