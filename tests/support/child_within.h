#ifndef TRESK_TESTS_SUPPORT_CHILD_WITHIN_H_
#define TRESK_TESTS_SUPPORT_CHILD_WITHIN_H_

// Runs a piece of a test in a child process that may never end (a read
// that waits for ever): the test waits for it up to a deadline, then kills
// it, and so fails instead of hanging.

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace tresk::testing {

// The status RunInChildWithin returns for a child it had to kill.
inline constexpr int kChildKilledAtDeadline = -2;

// Runs `body` in a forked child, as RunInChild does, and returns its wait
// status; kChildKilledAtDeadline when it had not ended after
// `deadlineMs` milliseconds.
inline int RunInChildWithin(int deadlineMs, const std::function<int()>& body) {
  int ended[2];
  if (pipe(ended) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ended[0]);
    int code = 101;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  close(ended[1]);
  // The pipe's end comes when the child ends.
  struct pollfd p = {ended[0], POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, deadlineMs);
  } while (ready < 0 && errno == EINTR);
  close(ended[0]);
  if (child < 0) return -1;
  bool killed = ready == 0;
  if (killed) kill(child, SIGKILL);
  int status = -1;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return killed ? kChildKilledAtDeadline : status;
}

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_CHILD_WITHIN_H_
