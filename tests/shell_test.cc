/*
 * Runs the system shell for real, once on a pseudo-terminal and once with interpreters that cannot
 * start. Both tests choose the interpreter through $SHELL, which a scoped helper changes and
 * restores. The terminal test queues its input before the run and reads the output only after it;
 * the other expects a DosError with a matching number.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/dos_error.h"

namespace tresk {
namespace {

// Sets $SHELL for one test and puts it back.
class ShellVariable {
 public:
  explicit ShellVariable(const char* value) {
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned;
    // hadOne_ tells an unset variable from an empty one.
    if (const char* old = getenv("SHELL")) saved_ = old, hadOne_ = true;
    if (value != nullptr) {
      setenv("SHELL", value, 1);
    } else {
      unsetenv("SHELL");
    }
  }
  ~ShellVariable() {
    if (hadOne_) {
      setenv("SHELL", saved_.c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  std::string saved_;
  bool hadOne_ = false;
};

TEST(SystemShellTest, RunsTheInterpreterOnTheTerminalAndWaits) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The terminal may echo the typed text, but only a shell that evaluated it prints 42, so an echo
  // alone cannot satisfy the check.
  const std::string commands = "echo answer-$((6*7)) $0\nexit\n";
  ASSERT_EQ(write(master, commands.data(), commands.size()),
            static_cast<ssize_t>(commands.size()));

  for (const char* shell : {"/bin/sh", static_cast<const char*>(nullptr)}) {
    ShellVariable variable(shell);
    NewSystemShell()->Run(slave);  // returns once the shell has exited
    std::string shown;
    char buffer[4096];
    struct pollfd p = {master, POLLIN, 0};
    // The test still holds the slave open, so 200 ms of silence, not a hangup, marks the end of
    // the output.
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, n);
    }
    EXPECT_NE(shown.find("answer-42 sh"), std::string::npos) << shown;
    // Queues the input for the next pass, which runs with $SHELL unset.
    ASSERT_EQ(write(master, commands.data(), commands.size()),
              static_cast<ssize_t>(commands.size()));
  }
  close(slave);
  close(master);
}

TEST(SystemShellTest, ShellThatCannotStartThrows) {
  std::string notExecutable = testing::TempDir() + "tresk_not_a_shell";
  // Mode 0644 has no execute bit, so the file exists but cannot be executed.
  close(open(notExecutable.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  struct Case {
    std::string shell;
    int number;
  } cases[] = {
      {"/nonexistent/shell", dos::kFileNotFound},
      {notExecutable, dos::kPermissionDenied},
  };
  for (const Case& c : cases) {
    ShellVariable variable(c.shell.c_str());
    try {
      NewSystemShell()->Run(-1);
      ADD_FAILURE() << c.shell << " ran";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, c.number) << c.shell;
    }
  }
  unlink(notExecutable.c_str());
}

}  // namespace
}  // namespace tresk
