// The built door given its settings by the node's settings file alone, as
// a host that can set neither an environment nor a long command line
// starts it, and its reasons for the sysop on standard error.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;  // ms to wait for what should come at once

class SettingsFileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir.CopyFrom(TRESK_SOURCE_DIR "/sample/board"); }

  // The door run by a shell that sends its standard error to errors.txt,
  // with nothing of the door's own in its environment.
  std::unique_ptr<Process> Start(const std::string& args) {
    std::map<std::string, std::string> env;
    for (const char* name :
         {"TRESK_COM1", "TRESK_COM2", "TRESK_COM", "TRESK_CONSOLE",
          "TRESK_DROPFILE", "TRESK_TERMINAL", "TRESK_CHARSET", "TRESK_INPUT",
          "TRESK_RUNTIME_DIR"}) {
      env[name] = "";
    }
    env["SHELL"] = "";
    return std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 std::string("exec ") + TRESK40_PATH + " " +
                                     args + " 2>" + dir.File("errors.txt")},
        dir.path(), env);
  }

  TempDir dir;
  TempDir runtime;
};

TEST_F(SettingsFileEndToEnd, AWholeCallTakesItsLineAndDropFileFromTheFile) {
  DropFile drop;
  drop.name = "Ann Node One";
  dir.Write("node1/DOOR.SYS", DoorSysText(drop));
  Pty line;
  std::filesystem::permissions(runtime.path(),
                               std::filesystem::perms::owner_all);
  dir.Write("TRESK40.INI", "# node 1\r\ndropfile=node1\r\nline=" + line.path() +
                               "\r\nTRESK_CONSOLE=none\r\nTRESK_RUNTIME_DIR=" +
                               runtime.path() + "\r\n");
  auto door = Start("");
  bool found = false;
  line.ReadUntil("Your Whim ?", kPatience, &found);
  ASSERT_TRUE(found) << line.all() << dir.Read("errors.txt");
  // The file's runtime directory is the one the door offers its screen in,
  // from its first wait on.
  for (int waited = 0;
       std::filesystem::is_empty(runtime.path()) && waited < kPatience;
       waited += 10) {
    usleep(10000);
  }
  EXPECT_FALSE(std::filesystem::is_empty(runtime.path()));
  line.Write("Q\r");
  line.ReadUntil(". . . .\r\n", kPatience, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.log").find("Ann Node One"), std::string::npos);
  EXPECT_FALSE(dir.Exists("door.err"));
  EXPECT_EQ(dir.Read("errors.txt"), "");
}

TEST_F(SettingsFileEndToEnd, ReasonsForTheSysopSayEachThingOnce) {
  dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
  dir.Write("other.ini",
            "TRESK_COM1=telent:6\nTRESK_CONSOLE=/nonexistent/tty\n");
  auto door = Start("--settings other.ini");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_NE(dir.Read("door.err").find(" * ERROR 53 "), std::string::npos);
  EXPECT_EQ(dir.Read("errors.txt"),
            "tresk40: console /nonexistent/tty: No such file or directory; "
            "the call runs without one\n"
            "tresk40: TRESK_COM1=telent:6: No such file or directory "
            "(error 53)\n");
}

TEST_F(SettingsFileEndToEnd, BadUsageIsNoCall) {
  dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
  for (const char* args :
       {"LOCAL --line stdio", "--line fd:", "--line tcp:x"}) {
    auto door = Start(args);
    EXPECT_EQ(door->Wait(kPatience), 2) << args;
    EXPECT_NE(dir.Read("errors.txt").find("(see tresk40 --help)"),
              std::string::npos)
        << args;
    EXPECT_FALSE(dir.Exists("door.err")) << args;
    EXPECT_FALSE(dir.Exists("door.log")) << args;
  }
}

}  // namespace
}  // namespace tresk::testing
