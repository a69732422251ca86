// Whether standard input is the host's terminal (one made for the door),
// as each way of starting the door on a terminal leaves it: the host's
// terminal is the caller's line when COM1 has no setting, and a reason is
// never written on it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/descriptors.h"
#include "platform/line.h"
#include "tests/support/forked_call.h"
#include "tests/support/pty_process.h"
#include "tests/support/terminal_session.h"
#include "tests/support/terminal_sessions.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once

enum Seen { kHostsTerminal = 1, kComOneIsStdio = 2, kReasonHeld = 4 };

// What the door sees of its standard input, as bits of Seen.
int Look() {
  unsetenv("TRESK_COM1");
  unsetenv("TRESK_COM");
  return (StdinIsOwnSessionTerminal() ? kHostsTerminal : 0) |
         (PortLineName("1", false) == "stdio" ? kComOneIsStdio : 0) |
         (StandardErrorIsCallers({}, /*lineKnown=*/false) ? kReasonHeld : 0);
}

// What stands between the starter and the door.
enum class Between {
  kNothing,
  kAProcess,    // one more process: a script, or a shell the host's runs
  kANamespace,  // the door is the first process of a PID namespace of its
                // own, where its session, group and parent are not seen
};
constexpr int kNoNamespace = 99;  // unshare refused (not root)

int LookFrom(Between between) {
  if (between == Between::kNothing) return Look();
  if (between == Between::kANamespace && unshare(CLONE_NEWPID) != 0) {
    return kNoNamespace;
  }
  return WEXITSTATUS(RunInChild(Look));
}

TEST(SessionTerminalTest, OnlyASessionMadeForTheDoorIsTheHostsTerminal) {
  if (const char* why = TerminalSessionsUnknown()) GTEST_SKIP() << why;
  constexpr int kAll = kHostsTerminal | kComOneIsStdio | kReasonHeld;
  struct Case {
    const char* what;
    Starter starter;
    Between between;
    int seen;
  } cases[] = {
      {"the door leads the session (forkpty)", Starter::kLeader,
       Between::kNothing, kAll},
      {"a host's sh -c between", Starter::kHostShell, Between::kNothing, kAll},
      {"typed at a job-control shell", Starter::kPrompt, Between::kNothing, 0},
      {"a script run from one", Starter::kPrompt, Between::kAProcess, 0},
      {"a background job", Starter::kBackground, Between::kNothing, 0},
      {"a host's shell that runs another shell", Starter::kHostShell,
       Between::kAProcess, 0},
      {"typed at a prompt, in a PID namespace", Starter::kPrompt,
       Between::kANamespace, 0},
  };
  for (const Case& c : cases) {
    Pty terminal;
    TerminalSession door([&c] { return LookFrom(c.between); }, terminal.path(),
                         c.starter);
    int seen = door.Wait(kPatience);
    if (seen == kNoNamespace) continue;  // that row needs root
    EXPECT_EQ(seen, c.seen) << c.what;
  }
}

// A cron-like start: a session of its own with no terminal at all, its
// output and errors piped to one reader.
TEST(SessionTerminalTest, NoControllingTerminalIsNoHostsTerminal) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int status = RunInChild([&out] {
    setsid();
    int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    return Look();
  });
  close(out[0]);
  close(out[1]);
  // The port keeps its device; a reason that would go down the shared pipe
  // is held back, as for any stream shared with the output.
  EXPECT_TRUE(ExitedWith(status, kReasonHeld)) << status;
}

}  // namespace
}  // namespace tresk::testing
