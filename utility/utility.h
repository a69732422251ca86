#ifndef TRESK_UTILITY_UTILITY_H_
#define TRESK_UTILITY_UTILITY_H_

// tresked, the sysop's maintenance program: lists and deletes safety deposit
// boxes, writes the master box list, adds names to the lock-out list, resets
// the Tresk and runs a shell. It talks to the sysop through whole lines on
// standard input and output.

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/shell.h"

namespace tresk {

struct UtilityIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;  // the message of a file error that ends the program
  // `out` is a terminal: colours and clearing as escape sequences, code
  // page 437 as UTF-8. Otherwise the same texts go out plain, in raw bytes.
  bool terminalOut = false;
  // `in` is a terminal: it echoes what is typed, and sends UTF-8. Otherwise
  // nothing echoes the answers, so the program writes each one after its
  // prompt, as the sysop would have seen it; the bytes are taken as they are.
  bool terminalIn = false;
  Shell& shell;
};

// Runs the utility with the program's arguments on the files of `workDir`
// ("" for the working directory). Returns 0 after Quit, after a command-line
// run and at the end of the input; 1 when a file error ends it.
int RunUtility(UtilityIo& io, const std::string& workDir,
               const std::vector<std::string>& args);
// The same, with every file reached through `files`.
int RunUtility(UtilityIo& io, FileSystem& files, const std::string& workDir,
               const std::vector<std::string>& args);

}  // namespace tresk

#endif  // TRESK_UTILITY_UTILITY_H_
