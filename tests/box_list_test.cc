/*
 * Runs the box list and the box choice inside scripted calls and compares the bytes the caller was
 * sent with text built here. Each test first sets up BOX.DAT or leaves it out, then types every
 * answer ahead, then runs the code. The cases cover the look of a listed box, the paging, a file
 * too short for one box and no file at all.
 */
#include "boxes/box_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxes/box_choice.h"
#include "formats/text.h"
#include "tests/support/box_fixture.h"

namespace tresk::testing {
namespace {

const char kMore[] = "More: [Enter] to Continue, or [N]onstop? ";
const char kPause[] = "Press [ENTER] to continue...";

// The caller passes the number already padded (" 1") and says itself whether the box is opened, so
// the expected text does not depend on how the list decides either. One box takes five lines.
std::string ListedBox(const std::string& number, const BoxRecord& box,
                      bool opened) {
  return "Box Number..: [" + number + "]" +
         (opened ? " This Box has been OPENED!" : "") + "\r\n" +
         "Owner.......: " + box.owner + "\r\n" +
         "Calling From: " + box.callingFrom + "\r\n" +
         "Box Contains: " + box.contents + "\r\n" +
         std::string(78, '\xC4') + "\r\n";
}

std::vector<BoxRecord> SomeBoxes(int count) {
  std::vector<BoxRecord> boxes;
  for (int n = 1; n <= count; ++n) {
    boxes.push_back(ClosedBox("Renter " + std::to_string(n), "1234"));
  }
  return boxes;
}

TEST(BoxListTest, ListsEachBoxAtFullWidthAndMarksOpenedOnes) {
  BoxTestCall call;
  BoxRecord closed = ClosedBox("Alice", "1111", "  a pearl  ");
  BoxRecord deleted = DeletedBox();
  call.WriteBoxes({closed, deleted});
  call.Type("\r");
  call.Run([](BoxCall& g) { ShowBoxList(g.door); });
  EXPECT_EQ(call.Sent(), "\f\r\n" + ListedBox(" 1", closed, false) +
                             ListedBox(" 2", deleted, true) + kPause +
                             "\r\n");
  // The line count is back at zero after the pause, though ten lines of boxes went out.
  EXPECT_EQ(call.started.door->output.pageLineCount, 0);
}

TEST(BoxListTest, PagesOfFourBoxes) {
  struct Case {
    int boxes;
    std::string answers;
    int morePrompts;
  } cases[] = {
      {6, "\r\r", 1},         // 1-4, More, 5-6, pause
      {8, "\r\r\r", 2},       // a full last page has its prompt too
      {13, "N\r\r", 1},       // non-stop after the first page
      {13, "\r\r\r\r", 3},
  };
  // With 13 boxes the prompt comes after 4, 8 and 12, and the final pause makes four returns; "N"
  // leaves only the first prompt and the pause.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes);
    BoxTestCall call;
    call.WriteBoxes(SomeBoxes(c.boxes));
    call.Type(c.answers);
    EXPECT_FALSE(call.Run([](BoxCall& g) { ShowBoxList(g.door); }));
    EXPECT_EQ(call.SentCount(kMore), c.morePrompts);
    EXPECT_EQ(call.SentCount(kPause), 1);
    EXPECT_EQ(call.SentCount("Box Number..: ["), c.boxes);
    // The first paging prompt comes right after box 4.
    size_t more = call.Sent().find(kMore);
    EXPECT_LT(call.Sent().find("[ 4]"), more);
    // A missing prompt would make `more` npos, which no position exceeds, so this check would
    // fail.
    EXPECT_GT(call.Sent().find("[ 5]"), more);
  }
}

TEST(BoxListTest, EmptyFileListsNothingAndHasNoValidNumber) {
  BoxTestCall call;
  // A record takes 175 bytes, so 174 hold no whole box although the file exists.
  call.started.dir.Write("BOX.DAT", std::string(174, 'x'));
  call.Type("\r1\r\r");
  call.Run([](BoxCall& g) {
    ShowBoxList(g.door);
    ChooseBoxToCrack(g);
  });
  EXPECT_EQ(call.SentCount("Box Number..: ["), 0);
  EXPECT_EQ(call.SentCount(">>>> Invalid Box Number <<<<"), 1);
  EXPECT_EQ(call.SentCount(kPause), 2);
}

TEST(BoxListTest, MissingFileShowsTheNoBoxesScreenAndStaysMissing) {
  BoxTestCall call;
  call.Type("\r\r");
  // Starts at a value other than the expected one, so a choice that never returned would show.
  BoxSectionNext next = BoxSectionNext::kMainMenu;
  call.Run([&next](BoxCall& g) {
    ShowBoxList(g.door);
    next = ChooseBoxToCrack(g);
  });
  std::string screen = "\f\r\n\r\n\r\n" + PlainBanner() + "\r\n\r\n\r\n" +
                       std::string(21, ' ') +
                       "No Safety Deposit Box in Tresk...\r\n\r\n\r\n" +
                       kPause + "\r\n";
  // The box choice clears the screen once more before it looks.
  EXPECT_EQ(call.Sent(), "\f\r\n" + screen + "\f\r\n\r\n" + screen);
  EXPECT_EQ(next, BoxSectionNext::kBoxMenu);
  EXPECT_FALSE(call.started.dir.Exists("BOX.DAT"));
}

}  // namespace
}  // namespace tresk::testing
