#ifndef TRESK_TESTS_SUPPORT_FORKED_CALL_H_
#define TRESK_TESTS_SUPPORT_FORKED_CALL_H_

// Runs a piece of a test in a child process, for faults that must not
// touch the test process itself: a file size limit, dropped privileges.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace tresk::testing {

// Runs `body` in a forked child and returns the child's wait status. The
// child ends with _exit and the code `body` returned (101 when it threw),
// so nothing of the test process (its temporary directories, gtest's
// report) is torn down twice.
inline int RunInChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    int code = 101;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = -1;
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return status;
}

// True when `status` says the child returned `code`.
inline bool ExitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_FORKED_CALL_H_
