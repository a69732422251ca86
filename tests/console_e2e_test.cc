// The sysop's F7 chat and F10 shell on a real console terminal, with a
// caller on a pseudo-terminal line.

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/pty_process.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr int kPatience = 5000;

class ConsoleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(TRESK_SOURCE_DIR "/sample/board", dir.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    dir.Write("DOOR.SYS", DoorSysText(DropFile{}));
  }

  std::unique_ptr<Process> Start(const std::string& shell = "") {
    auto door = std::make_unique<Process>(
        std::vector<std::string>{TRESK40_PATH}, dir.path(),
        std::map<std::string, std::string>{{"TRESK_COM1", line.path()},
                                           {"TRESK_CONSOLE", console.path()},
                                           {"SHELL", shell}});
    bool found = false;
    line.ReadUntil("Your Whim ?", kPatience, &found);
    EXPECT_TRUE(found) << line.all();
    return door;
  }

  void Expect(Pty& pty, const std::string& text) {
    bool found = false;
    pty.ReadUntil(text, kPatience, &found);
    EXPECT_TRUE(found) << "never got: " << text;
  }

  TempDir dir;
  Pty line;
  Pty console;
};

TEST_F(ConsoleEndToEnd, ChatOpensWithF7AndClosesWithEscape) {
  auto door = Start();
  console.Write("\x1b[18~");  // F7
  Expect(line, "\f\r\nCHAT now active...\r\n\r\n");
  line.Write("hi");
  Expect(line, "\x1b[1;36;40mh\x1b[1;36;40mi");
  console.Write("yo");
  Expect(line, "\x1b[1;37;40my\x1b[1;37;40mo");
  Expect(console, "Chat now active!");
  console.Write("\x1b");  // a lone Escape
  Expect(line, "End CHAT Mode........  Press [ENTER] to continue...");
  // The caller's next answer goes to the menu that was waiting.
  line.Write("Q\r");
  Expect(line, " Now Returning to ");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_FALSE(console.Raw());
}

TEST_F(ConsoleEndToEnd, F10RunsTheShellOnTheConsoleAndComesBack) {
  std::string mark = dir.File("mark");
  dir.Write("shell.sh", "#!/bin/sh\nstty -a > '" + mark + "'\n");
  chmod(dir.File("shell.sh").c_str(), 0755);
  auto door = Start(dir.File("shell.sh"));
  EXPECT_TRUE(console.Raw());
  console.Write("\x1b[21~");  // F10
  Expect(line, "Sysop has dropped to DOS.  Please wait...\r\n");
  Expect(line, "Sysop has returned from DOS.  Press ENTER to Continue...\r\n \r\n");
  // The shell ran on the console in the mode it had before the door.
  std::string settings = dir.Read("mark");
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  EXPECT_NE(settings.find(" echo"), std::string::npos) << settings;
  Expect(console, "Type");
  EXPECT_TRUE(console.Raw());  // taken again on the return
  line.Write("Q\r");
  Expect(line, " Now Returning to ");
  EXPECT_EQ(door->Wait(kPatience), 0);
  EXPECT_FALSE(console.Raw());
}

}  // namespace
}  // namespace tresk::testing
