/*
 * Holds the pause that closes a screen and the missing-file notice, which ends in that same pause.
 * Both return only once a line has been read, or leave by the InputEnded that ReadAnswer() throws
 * when the input is over.
 */
#include "utility/utility_prompts.h"

namespace tresk {

void ContinuePrompt(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.WritePieces({{pc::kBrightWhite, "Press "},
                      {pc::kLightRed, "["},
                      {pc::kYellow, "ENTER"},
                      {pc::kLightRed, "]"},
                      {pc::kBrightWhite, "to Continue..."}});
  // ReadAnswer() flushes the screen before it waits, so the unfinished prompt line is visible.
  session.ReadAnswer();
  screen.SetColour(pc::kGrey);
}

void NoBoxFileNotice(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.Line();
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.SetColour(pc::kLightCyan);
  screen.Line();
  screen.Line("Safety Deposit Box File does not exist....");
  screen.Line();
  screen.Line(
      "One box must exist to use menu function 1, 2, 3 of this utility. ");
  screen.Line();
  screen.SetColour(pc::kYellow);
  screen.Rule();
  screen.EmptyLines(2);
  ContinuePrompt(session);
}

}  // namespace tresk
