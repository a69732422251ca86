// The runtime directory: where a door puts its socket, and which
// directories the door and the utility refuse.

#include "watch/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_board.h"

namespace tresk::watch {
namespace {

TEST(RuntimeDir, ChosenFromTheEnvironmentInOrder) {
  EXPECT_EQ(DoorRuntimeDir({"/srv/t", "/run/user/5", 5}), "/srv/t");
  EXPECT_EQ(DoorRuntimeDir({"", "/run/user/5", 5}), "/run/user/5/tresk");
  EXPECT_EQ(DoorRuntimeDir({"", "", 5}), "/tmp/tresk-5");
}

TEST(RuntimeDir, TheUtilityLooksInEveryCandidateUnlessOneIsNamed) {
  EXPECT_EQ(WatcherCandidates({"/srv/t", "/x", 5}),
            std::vector<std::string>{"/srv/t"});
  EXPECT_EQ(WatcherCandidates({"", "/run/user/5", 5}),
            (std::vector<std::string>{"/run/user/5/tresk", "/tmp/tresk-5"}));
  EXPECT_EQ(WatcherCandidates({"", "/elsewhere", 5}),
            (std::vector<std::string>{"/elsewhere/tresk", "/run/user/5/tresk",
                                      "/tmp/tresk-5"}));
}

TEST(RuntimeDir, CreatedPrivateAndReusedWhenItIsStill) {
  testing::TempDir temp;
  std::string dir = temp.File("rt");
  EXPECT_EQ(PrepareRuntimeDir(dir, geteuid()), "");
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(PrepareRuntimeDir(dir, geteuid()), "");
}

TEST(RuntimeDir, AnyGroupOrOtherBitIsOpenToOthers) {
  testing::TempDir temp;
  std::string dir = temp.File("rt");
  for (mode_t mode : {0710, 0701, 0750, 0707, 0777, 02700 | 0070}) {
    ASSERT_EQ(PrepareRuntimeDir(dir, geteuid()), "");
    chmod(dir.c_str(), mode);
    std::string why = PrepareRuntimeDir(dir, geteuid());
    EXPECT_NE(why.find("open to others"), std::string::npos)
        << std::oct << mode;
    EXPECT_NE(CheckRuntimeDir(dir, geteuid(), true), "") << std::oct << mode;
    chmod(dir.c_str(), 0700);
  }
}

TEST(RuntimeDir, OneOfAnotherUserOrALinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  testing::TempDir temp;
  std::string dir = temp.File("theirs");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  EXPECT_NE(PrepareRuntimeDir(dir, 0).find("owned by user 65534"),
            std::string::npos);
  // Root reads every user's directory, any other user only its own.
  EXPECT_EQ(CheckRuntimeDir(dir, 0, true), "");
  EXPECT_NE(CheckRuntimeDir(dir, 1000, false), "");

  std::string link = temp.File("link");
  std::string mine = temp.File("mine");
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  EXPECT_EQ(PrepareRuntimeDir(link, 0), "not a directory");
}

}  // namespace
}  // namespace tresk::watch
