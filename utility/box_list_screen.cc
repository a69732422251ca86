#include "formats/text.h"
#include "utility/utility_actions.h"
#include "utility/utility_prompts.h"

namespace tresk {

namespace {

// Five lines a box: a page holds four boxes before the -More- prompt.
constexpr int kLinesPerBox = 5;
constexpr int kPageLines = 18;

// The paging state of one listing.
struct ListPaging {
  int lineCount = 0;
  bool nonStop = false;
};

void WriteMorePrompt(UtilityScreen& screen) {
  screen.WritePieces({{pc::kBrightWhite, "-More- "},
                      {pc::kLightCyan, "Enter to Continue, or "},
                      {pc::kLightRed, "["},
                      {pc::kYellow, "N"},
                      {pc::kLightRed, "]"},
                      {pc::kLightCyan, "..Nonstop? "}});
}

// Only the last character of the answer counts, so "xn" is "N" and "x"
// asks again.
void PagePrompt(UtilitySession& session, ListPaging& paging) {
  UtilityScreen& screen = session.screen();
  screen.SetColour(pc::kBrightWhite);
  while (!paging.nonStop) {
    WriteMorePrompt(screen);
    std::string answer = session.ReadAnswer();
    if (answer.empty()) break;
    if (UpperCase(answer.substr(answer.size() - 1)) == "N") {
      paging.nonStop = true;
    }
  }
  paging.lineCount = 0;
  screen.Clear();
}

void ShowBox(UtilityScreen& screen, long n, const BoxRecord& box) {
  screen.Line("Box Number..: [" + NumberText(n) + "]");
  screen.Line("Owner.......: " + box.owner);
  screen.Line("Calling From: " + box.callingFrom);
  screen.Line("Box Contains: " + box.contents);
  screen.Rule();
}

}  // namespace

void ListBoxes(UtilitySession& session) {
  if (!session.BoxFileExists()) {
    NoBoxFileNotice(session);
    return;
  }
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.SetColour(pc::kGrey);
  ListPaging paging;
  BoxFile boxes = session.Boxes();
  // The boxes counted at the start are listed, even if more are rented
  // while the sysop reads.
  long count = boxes.boxCount();
  if (count > 0) {
    boxes.ForEachBox(1, [&](long n, const BoxRecord& box) {
      paging.lineCount += kLinesPerBox;
      ShowBox(screen, n, box);
      if (paging.lineCount >= kPageLines) PagePrompt(session, paging);
      screen.SetColour(pc::kGrey);
      return n < count;
    });
  }
  ContinuePrompt(session);
}

}  // namespace tresk
