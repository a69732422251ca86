// `cmake --install` puts the programs, their manual pages, the sample board
// and the copyright where a sysop and a Debian package expect them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

TEST(InstallTest, ProgramsManualPagesAndSampleBoard) {
  TempDir prefix;
  std::string command = "cmake --install \"" TRESK_BINARY_DIR "\" --prefix \"" +
                        prefix.path() + "\" >/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  for (const char* file :
       {"bin/tresk40", "bin/tresked", "share/tresk/board/DOOR.CFG",
        "share/tresk/board/TRESK.DAT", "share/tresk/board/LOCKOUT.LST",
        "share/tresk/DOOR.SYS.example", "share/doc/tresk/copyright",
        "share/doc/tresk/changelog.gz"}) {
    EXPECT_TRUE(prefix.Exists(file)) << file;
  }
  // The manual pages are gzipped and unpack to the pages of the sources.
  for (const char* page : {"tresk40.1", "tresked.1"}) {
    std::string unpack = "gzip -dc \"" + prefix.File("share/man/man1/") + page +
                         ".gz\" | cmp -s - \"" TRESK_SOURCE_DIR "/man/" + page +
                         "\"";
    EXPECT_EQ(system(unpack.c_str()), 0) << page;
  }
}

}  // namespace
}  // namespace tresk::testing
