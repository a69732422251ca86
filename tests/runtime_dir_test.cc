// The runtime directory: where a door puts its socket, and which
// directories the door and the utility refuse.

#include "watch/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_board.h"

namespace tresk::watch {
namespace {

// Sets the three inputs the choice depends on and leaves tmpRoot and runUserRoot at their
// defaults, which the tests expecting /tmp and /run/user rely on.
RuntimeEnv Env(std::string tresk, std::string xdg, uid_t uid) {
  RuntimeEnv env;
  env.treskRuntimeDir = std::move(tresk);
  env.xdgRuntimeDir = std::move(xdg);
  env.uid = uid;
  return env;
}

TEST(RuntimeDir, ChosenFromTheEnvironmentInOrder) {
  // A directory named for tresk is taken as it stands, the XDG one gets "/tresk" added, and the
  // last resort carries the user id in its name.
  EXPECT_EQ(DoorRuntimeDir(Env("/srv/t", "/run/user/5", 5)), "/srv/t");
  EXPECT_EQ(DoorRuntimeDir(Env("", "/run/user/5", 5)), "/run/user/5/tresk");
  EXPECT_EQ(DoorRuntimeDir(Env("", "", 5)), "/tmp/tresk-5");
}

TEST(RuntimeDir, TheUtilityLooksInEveryCandidateUnlessOneIsNamed) {
  using List = std::vector<RuntimeCandidate>;
  EXPECT_EQ(WatcherCandidates(Env("/srv/t", "/x", 5)), (List{{"/srv/t", 5}}));
  // The XDG directory is the user's usual one here, so it is listed once; with /elsewhere below
  // there are three candidates.
  EXPECT_EQ(WatcherCandidates(Env("", "/run/user/5", 5)),
            (List{{"/run/user/5/tresk", 5}, {"/tmp/tresk-5", 5}}));
  EXPECT_EQ(WatcherCandidates(Env("", "/elsewhere", 5)),
            (List{{"/elsewhere/tresk", 5},
                  {"/run/user/5/tresk", 5},
                  {"/tmp/tresk-5", 5}}));
  // Root holds a directory the environment names to its owner.
  EXPECT_EQ(WatcherCandidates(Env("/srv/t", "", 0)),
            (List{{"/srv/t", std::nullopt}}));
}

// Root looks in every user's directory, each held to the user its name
// carries; a name that spells no user id is no candidate.
TEST(RuntimeDir, RootsCandidatesAreOwnedByTheUserTheirNameCarries) {
  testing::TempDir temp;
  RuntimeEnv env = Env("", "", 0);
  env.tmpRoot = temp.File("tmp");
  env.runUserRoot = temp.File("run");
  // mkdir makes one level at a time, so each parent stands before what it holds.
  for (const char* dir :
       {"tmp", "tmp/tresk-1000", "tmp/tresk-007", "tmp/tresk-x", "tmp/other",
        "run", "run/1001", "run/1001/tresk", "run/abc"}) {
    ASSERT_EQ(mkdir(temp.File(dir).c_str(), 0700), 0) << dir;
  }
  std::vector<RuntimeCandidate> list = WatcherCandidates(env);
  // The first two candidates do not come from the directories made above. Of those that do,
  // tresk-007, tresk-x and abc give none, and the ones under run come before those under tmp.
  std::vector<RuntimeCandidate> others(list.begin() + 2, list.end());
  EXPECT_EQ(others, (std::vector<RuntimeCandidate>{
                        {temp.File("run/1001/tresk"), 1001},
                        {temp.File("tmp/tresk-1000"), 1000}}));
}

TEST(RuntimeDir, CreatedPrivateAndReusedWhenItIsStill) {
  testing::TempDir temp;
  std::string dir = temp.File("rt");
  std::string why;
  EXPECT_TRUE(PrepareRuntimeDir(dir, geteuid(), why)) << why;
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so these must be clear too.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::optional<RuntimeDir> again = PrepareRuntimeDir(dir, geteuid(), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->owner(), geteuid());
  EXPECT_GE(again->fd(), 0);
}

TEST(RuntimeDir, AnyGroupOrOtherBitIsOpenToOthers) {
  testing::TempDir temp;
  std::string dir = temp.File("rt");
  std::string why;
  // The last mode is 02770: group access together with the set-group-ID bit.
  for (mode_t mode : {0710, 0701, 0750, 0707, 0777, 02700 | 0070}) {
    ASSERT_TRUE(PrepareRuntimeDir(dir, geteuid(), why));
    // chmod sets the mode exactly, while the umask could take bits away from one given to mkdir.
    chmod(dir.c_str(), mode);
    EXPECT_FALSE(PrepareRuntimeDir(dir, geteuid(), why));
    EXPECT_NE(why.find("open to others"), std::string::npos)
        << std::oct << mode;
    // Passing no owner lifts only the check of the owner; the mode is still held to.
    EXPECT_FALSE(OpenRuntimeDir(dir, std::nullopt, why)) << std::oct << mode;
    // The next round begins by preparing the same directory and would fail on the open mode.
    chmod(dir.c_str(), 0700);
  }
}

TEST(RuntimeDir, OneOfAnotherUserOrALinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  testing::TempDir temp;
  std::string dir = temp.File("theirs");
  std::string why;
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(PrepareRuntimeDir(dir, 0, why));
  EXPECT_NE(why.find("owned by user 65534"), std::string::npos) << why;
  // Held to no one, it is its owner's.
  std::optional<RuntimeDir> any = OpenRuntimeDir(dir, std::nullopt, why);
  ASSERT_TRUE(any) << why;
  EXPECT_EQ(any->owner(), 65534u);
  // The directory just opened without an owner is refused once it is held to user 1000.
  EXPECT_FALSE(OpenRuntimeDir(dir, 1000, why));

  std::string link = temp.File("link");
  std::string mine = temp.File("mine");
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  // The target is private and root's own, so it is the link alone that gets this refused.
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  EXPECT_FALSE(PrepareRuntimeDir(link, 0, why));
  EXPECT_EQ(why, "a symbolic link");
  EXPECT_FALSE(OpenRuntimeDir(link, std::nullopt, why));
}

}  // namespace
}  // namespace tresk::watch
