#ifndef TRESK_UTILITY_UTILITY_SESSION_H_
#define TRESK_UTILITY_UTILITY_SESSION_H_

// What every action of the utility works with: the screen, the sysop's
// answers, the shell and the game's files in the working directory.

#include <string>

#include "formats/box_file.h"
#include "utility/utility.h"
#include "utility/utility_screen.h"

namespace tresk {

// Thrown when the input ends at a prompt: the program then ends as Quit
// does, instead of asking again for ever. Only RunUtility catches it.
struct InputEnded {};

class UtilitySession {
 public:
  UtilitySession(UtilityIo& io, FileSystem& files, std::string workDir)
      : io_(io),
        screen_(io.out, io.terminalOut),
        files_(files),
        workDir_(std::move(workDir)) {}

  UtilityScreen& screen() { return screen_; }
  // Every file the utility reads or writes goes through it.
  FileSystem& files() const { return files_; }

  // The next whole line of input, without its line end (a CR before the LF
  // is dropped too), in code page 437. A Backspace (8) or Delete (127) in
  // it erases the character before it, whatever erase key the terminal
  // uses. Throws InputEnded when no line is left.
  std::string ReadAnswer();

  // The path of one of the game's files, found without regard to case.
  std::string Path(const std::string& dosName) const;
  BoxFile Boxes() const;
  // The file-exists test that comes before each box function.
  bool BoxFileExists() const;

  // Runs the command interpreter on the program's own terminal and waits
  // for it.
  void RunShell();

 private:
  UtilityIo& io_;
  UtilityScreen screen_;
  FileSystem& files_;
  std::string workDir_;
};

}  // namespace tresk

#endif  // TRESK_UTILITY_UTILITY_SESSION_H_
