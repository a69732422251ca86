// `cmake --install` puts the programs, their manual pages and the sample
// board where a sysop expects them.

#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

TEST(InstallTest, ProgramsManualPagesAndSampleBoard) {
  TempDir prefix;
  std::string command = std::string("cmake --install \"") +
                        std::filesystem::path(TRESK40_PATH).parent_path().string() +
                        "\" --prefix \"" + prefix.path() + "\" >/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  for (const char* file :
       {"bin/tresk40", "bin/tresked", "share/man/man1/tresk40.1",
        "share/man/man1/tresked.1", "share/tresk/board/DOOR.CFG",
        "share/tresk/board/TRESK.DAT", "share/tresk/board/LOCKOUT.LST",
        "share/tresk/DOOR.SYS.example"}) {
    EXPECT_TRUE(prefix.Exists(file)) << file;
  }
}

}  // namespace
}  // namespace tresk::testing
