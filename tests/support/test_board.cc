/*
 * Builds a board directory in a temporary folder and runs the door on it in-process. A TestCall
 * points the fake platform at its directory; Run then writes the files still absent from the
 * test's settings and defaults, and starts the door with the game's entry. Settings must therefore
 * be changed before the files are written, and a file the test wrote itself takes precedence.
 */
#include "tests/support/test_board.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door/startup.h"
#include "game/game_start.h"

namespace tresk::testing {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tresk-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Deleting entries needs write and search permission on the directory, which a test may have
  // removed. The error code keeps failures here from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // A name may contain folders, as in "sub/a.txt"; they are made first.
  std::filesystem::create_directories(
      std::filesystem::path(File(name)).parent_path());
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A missing file reads as "", just like an empty one; Exists tells them apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

void TempDir::CopyFrom(const std::string& folder) const {
  std::filesystem::copy(folder, path_,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

std::string DoorCfgText(const BoardConfig& c) {
  return c.dropFileDir + "\r\n" + c.boardName + "\r\nspare\r\nspare\r\n" +
         c.lockedSpeed + "\r\n" + c.statusForeground + "\r\n" +
         c.statusBackground + "\r\n" + c.logDir + "\r\n" + c.plainNewsFile +
         "\r\n" + c.ansiNewsFile + "\r\n" + c.inputTimeoutMinutes + "\r\n";
}

// Lines without a value of their own hold "x", which keeps the numbering. A smaller `lines` cuts
// the file short: 19 ends it after the minutes and leaves out the graphics mode.
std::string DoorSysText(const DropFile& d, int lines) {
  std::string out;
  for (int n = 1; n <= lines; ++n) {
    std::string line = "x";
    switch (n) {
      case 1: line = d.port; break;
      case 2: line = d.speed; break;
      case 10: line = d.name; break;
      case 11: line = d.location; break;
      case 15: line = "10"; break;
      case 19: line = d.minutes; break;
      case 20: line = d.graphics; break;
    }
    out += line + "\r\n";
  }
  return out;
}

LocalTime MorningOfTest() { return FakeMorning(); }

TestCall::TestCall() : fake(MorningOfTest(), "") {
  fake.platform.workDir = dir.path();
}

void TestCall::WriteDoorFiles() {
  if (!dir.Exists("DOOR.CFG")) dir.Write("DOOR.CFG", DoorCfgText(config));
  if (writeDoorSys && !dir.Exists("DOOR.SYS")) {
    dir.Write("DOOR.SYS", DoorSysText(drop));
  }
  if (!dir.Exists("LOCKOUT.LST")) dir.Write("LOCKOUT.LST", "");
}

void TestCall::WriteBoard() {
  WriteDoorFiles();
  if (!dir.Exists("TRESK.SYS")) dir.Write("TRESK.SYS", "CLOSED\r\n");
  if (!dir.Exists("TRESK.DAT")) {
    dir.Write("TRESK.DAT", "12\r\n34\r\n56\r\nA bag of gold\r\nY\r\nN\r\n5\r\n3\r\n");
  }
  if (!dir.Exists("LASTPLAY.DAT")) dir.Write("LASTPLAY.DAT", "Nobody\r\n");
  if (!dir.Exists("tresk.bul")) dir.Write("tresk.bul", "Welcome.\r\n");
}

int TestCall::Run(const std::vector<std::string>& args) {
  WriteBoard();
  return RunDoor(fake.platform, args, tresk::GameStart, {}, options);
}

void TestCall::Type(const std::string& bytes, double atSeconds) {
  // The fake line is given milliseconds: 1.5 becomes 1500.
  fake.line->Type(bytes, static_cast<int64_t>(atSeconds * 1000));
}

}  // namespace tresk::testing
