// The note of inherited descriptors: every open one above standard error,
// nothing closed, and nothing of its own.

#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "gtest/gtest.h"

namespace tresk {
namespace {

bool Noted(const std::vector<int>& noted, int fd) {
  return std::find(noted.begin(), noted.end(), fd) != noted.end();
}

TEST(OpenDescriptors, NotesOpenOnesOnlyAndOpensNone) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // A socket above a gap, and a closed number below it.
  int high = fcntl(pair[0], F_DUPFD, 700);
  ASSERT_GE(high, 700);
  int closed = fcntl(pair[1], F_DUPFD, 650);
  ASSERT_GE(closed, 650);
  close(closed);
  int file = open("/dev/null", O_RDONLY);
  ASSERT_GE(file, 0);

  int firstFree = fcntl(0, F_DUPFD, 3);
  close(firstFree);
  std::vector<int> noted = OpenDescriptors();
  EXPECT_TRUE(Noted(noted, high));
  EXPECT_TRUE(Noted(noted, file));  // any kind: a socket is asked later
  EXPECT_FALSE(Noted(noted, closed));
  EXPECT_FALSE(Noted(noted, 2));
  EXPECT_FALSE(Noted(noted, firstFree));  // the note opened nothing there
  EXPECT_TRUE(std::is_sorted(noted.begin(), noted.end()));
  // It opens nothing either: the first free number is still free.
  int after = fcntl(0, F_DUPFD, 3);
  EXPECT_EQ(after, firstFree);
  close(after);
  close(high);
  close(file);
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
}  // namespace tresk
