#include <cmath>
#include <cstdlib>

#include "formats/text.h"
#include "utility/utility_actions.h"
#include "utility/utility_prompts.h"

namespace tresk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of `text`: digits and an optional
// fraction; whatever follows is ignored ("2.6x" is 2.6, "3 4" is 3).
double LeadingDecimal(const std::string& text) {
  size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
  }
  return std::strtod(text.substr(0, end).c_str(), nullptr);
}

// Asks until the answer is a box number or an abort. Returns the number
// rounded to the nearest whole one (a half to the even neighbour), 0 for an
// abort, or -1 when BOX.DAT has gone (the notice has then been shown).
double AskBoxNumber(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  for (;;) {
    if (!session.BoxFileExists()) {
      NoBoxFileNotice(session);
      return -1;
    }
    screen.Clear();
    screen.SetColour(pc::kYellow);
    screen.EmptyLines(4);
    screen.Write("Enter the Box Number you wish to DELETE or 0 to ABORT: ");
    screen.SetColour(pc::kGrey);
    std::string answer = session.ReadAnswer();
    if (answer.empty()) continue;
    if (Trim(answer) == "0") return 0;
    if (!IsDigit(answer[0])) continue;
    return std::nearbyint(LeadingDecimal(answer));
  }
}

void InvalidBoxNumber(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.SetColour(pc::kLightCyan);
  screen.Line();
  screen.Line("Invalid Box Number.");
  screen.Line();
  ContinuePrompt(session);
}

}  // namespace

void DeleteBoxScreen(UtilitySession& session) {
  double number = AskBoxNumber(session);
  if (number <= 0) return;
  BoxFile boxes = session.Boxes();
  if (number > static_cast<double>(boxes.boxCount())) {
    InvalidBoxNumber(session);
    return;
  }
  if (!session.BoxFileExists()) {
    NoBoxFileNotice(session);
    return;
  }
  // The record keeps its number and the file its length; no question
  // before and no message after.
  boxes.writeBox(static_cast<long>(number), DeletedBox());
}

}  // namespace tresk
