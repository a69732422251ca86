#include "platform/waiter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/signals.h"

namespace tresk {
namespace {

// The handlers change process-wide state, so every case runs in a child.

TEST(SignalWaiterTest, WakesForAReadableDescriptor) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::unique_ptr<Waiter> waiter = NewSignalWaiter();
        int pipeFds[2];
        if (pipe(pipeFds) != 0 || write(pipeFds[1], "x", 1) != 1) {
          std::exit(1);
        }
        waiter->Wait(-1, pipeFds[0], 600000);  // at once: a byte waits
        waiter->Wait(pipeFds[0], -1, 600000);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SignalWaiterTest, SignalsSetTheirFlagsAndWakeTheWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::unique_ptr<Waiter> waiter = NewSignalWaiter();
        raise(SIGPIPE);  // ignored
        if (waiter->HangupSignalled() || waiter->TerminateSignalled()) {
          std::exit(1);
        }
        raise(SIGHUP);
        waiter->Wait(-1, -1, 600000);  // the signal before it still wakes it
        if (!waiter->HangupSignalled() || !HangupArrived()) std::exit(2);
        if (waiter->TerminateSignalled()) std::exit(3);
        raise(SIGWINCH);
        if (!TakeWindowChanged() || TakeWindowChanged()) std::exit(4);
        raise(SIGTERM);
        waiter->Wait(-1, -1, 600000);
        if (!waiter->TerminateSignalled() || !TerminateArrived()) std::exit(5);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        std::unique_ptr<Waiter> waiter = NewSignalWaiter();
        raise(SIGINT);
        std::exit(waiter->TerminateSignalled() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tresk
