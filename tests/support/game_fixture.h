#ifndef TRESK_TESTS_SUPPORT_GAME_FIXTURE_H_
#define TRESK_TESTS_SUPPORT_GAME_FIXTURE_H_

// A whole call of the game on a board, with the caller in plain text mode so
// that what was sent reads as text, and helpers to look at the outcome.

#include <string>
#include <vector>

#include "tests/support/test_board.h"

namespace tresk::testing {

class GameCall : public TestCall {
 public:
  GameCall();

  // TRESK.DAT with these lines, each ended by CR LF.
  void WriteDat(const std::vector<std::string>& lines);
  // The usual TRESK.DAT (12 34 56, "A bag of gold") with other limits and
  // switches.
  void WriteDat(const std::string& stethoscope, const std::string& scrambler,
                int alarmLimit);

  // Runs the call on the files as they stand, so that a test may leave a
  // game file out (Run() writes the missing ones).
  int RunAsIs(const std::vector<std::string>& args = {});

  // True when some frame of the sysop's screen showed `text` on a row.
  bool ScreenShowed(const std::string& text);
  // The number of the door.err entry, 0 when there is none.
  int ErrorNumber() const;
};

// The plain news file's frame of five lines (each filled to 53), as bytes.
std::string PlainNewsFrame(const std::vector<std::string>& lines);

// The ANSI news file's frame of the same lines.
std::string AnsiNewsFrame(const std::vector<std::string>& lines);

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_GAME_FIXTURE_H_
