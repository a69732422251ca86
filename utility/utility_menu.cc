/*
 * Draws the main menu and turns each answer into a call of one action, over and over until the
 * answer is Q. Every pass starts by clearing the screen and setting its own colours, so an action
 * may leave both as it likes. Input that ends at the menu prompt leaves RunMenu() as the
 * InputEnded that ReadAnswer() throws, not as a return.
 */
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "utility/utility_actions.h"

namespace tresk {

namespace {

// The line under the title.
constexpr char kSubtitle[] =
    "             Maintenance utility for The Tresk door game";

// A heading underlined with dashes, its entries and an empty line, all two
// blanks in.
void DrawSection(UtilityScreen& screen, std::string_view heading,
                 std::initializer_list<std::string_view> entries) {
  const std::string indent = "  ";
  screen.SetColour(pc::kYellow);
  screen.Line(indent + std::string(heading));
  screen.SetColour(pc::kLightCyan);
  // The underline is measured from the heading: "General Utilities" has 17 characters and gets 17
  // dashes.
  screen.Line(indent + std::string(heading.size(), '-'));
  screen.SetColour(pc::kBrightWhite);
  for (std::string_view entry : entries)
    screen.Line(indent + std::string(entry));
  screen.Line();
}

void DrawMenu(UtilityScreen& screen) {
  screen.Clear();
  screen.Line();
  screen.SetColour(pc::kBrightWhite);
  // The title has 37 characters, so 21 blanks centre it on an 80-column line, with 22 left over.
  screen.Line(std::string(21, ' ') + "The Tresk Sysop Utility - Version 1.0");
  screen.Line(kSubtitle);
  screen.SetColour(pc::kLightCyan);
  screen.Rule();
  screen.Line();
  DrawSection(
      screen, "Safety Deposit Box Utilities",
      {"[1]..List User Safety Deposit Boxs", "[2]..Delete a Safety Deposit Box",
       "[3]..Master Safety Deposit Box List for Bulletin"});
  DrawSection(screen, "General Utilities",
              {"[4]..Add User to Lock Out List", "[5]..Reset Main Tresk",
               "[6]..Version Information"});
  screen.SetColour(pc::kLightCyan);
  screen.Rule();
  screen.SetColour(pc::kYellow);
  screen.Line("                [S]..Shell to DOS    [Q]..Quit to System");
  screen.EmptyLines(2);
  screen.SetColour(pc::kBrightWhite);
  screen.Write("                       (Q) = Quit - Your Whim? ");
  // The prompt's line stays open and the colour turns grey, so a terminal echoes the answer in
  // grey right after the prompt.
  screen.SetColour(pc::kGrey);
}

}  // namespace

void RunMenu(UtilitySession& session) {
  for (;;) {
    DrawMenu(session.screen());
    // The whole line must be the key: " 1" or "1 " shows the menu again.
    std::string choice = UpperCase(session.ReadAnswer());
    if (choice == "1") {
      ListBoxes(session);
    } else if (choice == "2") {
      DeleteBoxScreen(session);
    } else if (choice == "3") {
      MasterListScreen(session);
    } else if (choice == "4") {
      AddToLockOut(session);
    } else if (choice == "5") {
      ResetTresk(session);
    } else if (choice == "6") {
      ShowVersion(session);
    } else if (choice == "S") {
      // RunShell() resets the colours but does not clear, so the menu is wiped here first.
      session.screen().Clear();
      session.RunShell();
    } else if (choice == "Q") {
      return;
    }
  }
}

// The second clear follows ResetMode() because a terminal erases with its current background: the
// first still uses the black that SetColour() chose.
void QuitScreen(UtilitySession& session) {
  UtilityScreen& screen = session.screen();
  screen.Clear();
  screen.ResetMode();
  screen.Clear();
  screen.Flush();
}

}  // namespace tresk
