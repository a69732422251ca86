#include "platform/waiter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

// What a line reads its carrier from between waits: whether the last wait
// watched its descriptor and found no hang-up there.
TEST(WaitRecordTest, TellsWhetherTheLastWaitFoundADescriptorQuiet) {
  int peers[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, peers), 0);
  int idle[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, idle), 0);
  ASSERT_EQ(write(peers[1], "x", 1), 1);

  unsigned long before = WaitsSoFar();
  WaitOnDescriptor(peers[0], POLLIN, 600000);  // at once: a byte waits
  EXPECT_EQ(WaitsSoFar(), before + 1);
  EXPECT_TRUE(LastWaitSawNoHangUp(peers[0]));
  EXPECT_FALSE(LastWaitSawNoHangUp(idle[0]));  // not watched

  close(peers[1]);
  WaitOnDescriptor(peers[0], POLLIN, 600000);  // at once: the hang-up
  EXPECT_EQ(WaitsSoFar(), before + 2);
  EXPECT_FALSE(LastWaitSawNoHangUp(peers[0]));

  WaitOnDescriptor(idle[0], POLLIN, 0);  // nothing there: timed out
  EXPECT_TRUE(LastWaitSawNoHangUp(idle[0]));
  EXPECT_FALSE(LastWaitSawNoHangUp(peers[0]));
  for (int fd : {peers[0], idle[0], idle[1]}) close(fd);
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
