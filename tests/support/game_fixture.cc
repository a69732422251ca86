/*
 * Writes the game's data file, runs the door on it in the test's own process and looks up the
 * outcome in the recorded screen frames and in door.err. The news frames are built separately: the
 * plain one byte by byte, and the ANSI one by wrapping the plain one's lines in colour codes, so a
 * change to the plain layout changes both.
 */
#include "tests/support/game_fixture.h"

#include "door/startup.h"
#include "game/game_start.h"

namespace tresk::testing {

GameCall::GameCall() { drop.graphics = "NG"; }

void GameCall::WriteDat(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  dir.Write("TRESK.DAT", bytes);
}

void GameCall::WriteDat(const std::string& stethoscope,
                        const std::string& scrambler, int alarmLimit) {
  WriteDat({"12", "34", "56", "A bag of gold", stethoscope, scrambler,
            std::to_string(alarmLimit), "3"});
}

int GameCall::RunAsIs(const std::vector<std::string>& args) {
  return RunDoor(fake.platform, args, tresk::GameStart, {}, options);
}

bool GameCall::ScreenShowed(const std::string& text) {
  // Searches the recorded frames, not just the last, so text since overwritten still counts. Text
  // that wraps onto a second row is not found.
  for (const Screen& frame : fake.console.frames()) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (frame.RowText(row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

int GameCall::ErrorNumber() const {
  const std::string marker = " * ERROR ";
  std::string log = dir.Read("door.err");
  size_t at = log.find(marker);
  if (at == std::string::npos) return 0;
  // stoi stops at the first character after the digits, so the rest of the log may follow. Only
  // the first entry is read.
  return std::stoi(log.substr(at + marker.size()));
}

std::string PlainNewsFrame(const std::vector<std::string>& lines) {
  // Written out from the byte values, independently of the door's code.
  const std::string dash3 = "\xC4\xC4\xC4";
  const std::string dash54(54, '\xC4');
  std::string out =
      "  \xDA" + dash3 + "\xC2" + dash54 + "\xC2" + dash3 + "\xBF\r\n";
  for (std::string line : lines) {
    // Pads a short line and cuts a long one to 53; with the blank before it that fills the 54
    // dashes of the edges.
    line.resize(53, ' ');
    out += "  \xB3 O \xB3 " + line + "\xB3 O \xB3\r\n";
  }
  out += "  \xC0" + dash3 + "\xC1" + dash54 + "\xC1" + dash3 + "\xD9\r\n";
  out += " \r\n";
  return out;
}

std::string AnsiNewsFrame(const std::vector<std::string>& lines) {
  const std::string plain = PlainNewsFrame(lines);
  std::string out;
  size_t start = 0;
  // Seven lines are the top edge, five text lines and the bottom edge, so `lines` must hold five.
  // The blank eighth line gets its own colours below.
  for (int n = 1; n <= 7; ++n) {
    size_t end = plain.find("\r\n", start);
    // The plain line without its two leading blanks, in white on blue.
    out += "  \x1b[1;37;44m" + plain.substr(start + 2, end - start - 2) +
           "\x1b[1;37;40m\r\n";
    start = end + 2;
  }
  return out + "\x1b[40m \x1b[0m\r\n";
}

}  // namespace tresk::testing
