#ifndef TRESK_TESTS_SUPPORT_TEST_BOARD_H_
#define TRESK_TESTS_SUPPORT_TEST_BOARD_H_

// A board directory in a temporary folder, with the files a node needs, and
// a whole call of the door run in-process on the fake platform.

#include <memory>
#include <string>
#include <vector>

#include "door/door_options.h"
#include "tests/support/fake_platform.h"
#include "tests/support/sent_bytes.h"

namespace tresk::testing {

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies everything in `folder` here, over what is already here.
  void CopyFrom(const std::string& folder) const;

 private:
  std::string path_;
};

// DOOR.CFG lines, each settable by a test before the call.
struct BoardConfig {
  std::string dropFileDir = "";
  std::string boardName = "Test Board";
  std::string lockedSpeed = "NO";
  std::string statusForeground = "15";
  std::string statusBackground = "1";
  std::string logDir = "";
  std::string plainNewsFile = "news.txt";
  std::string ansiNewsFile = "news.ans";
  std::string inputTimeoutMinutes = "5";
};

// The DOOR.SYS lines the door uses.
struct DropFile {
  std::string port = "COM1:";
  std::string speed = "2400";
  std::string name = "John Smith";
  std::string location = "Springfield, IL";
  std::string minutes = "60";
  std::string graphics = "GR";
};

std::string DoorCfgText(const BoardConfig& config);
std::string DoorSysText(const DropFile& drop, int lines = 52);

// 14 March 1996, 10:00:00.00.
LocalTime MorningOfTest();

// A board and a call on it. Write the files, script the caller and the
// sysop on `fake`, then Run().
class TestCall {
 public:
  TestCall();

  TempDir dir;
  BoardConfig config;
  DropFile drop;
  FakePlatform fake;
  // What the command line and the environment would set for the call.
  DoorOptions options;

  // Writes DOOR.CFG, DOOR.SYS and an empty LOCKOUT.LST unless a test has
  // already written them.
  void WriteDoorFiles();
  // The door's files and the game's files with their defaults.
  void WriteBoard();
  // Runs the door with `args` (e.g. {"LOCAL"}); returns its status.
  int Run(const std::vector<std::string>& args = {});

  // What the caller received.
  const std::string& Sent() const { return fake.line->sent; }
  // How many times `text` was sent to the caller.
  int SentCount(const std::string& text) const {
    return Occurrences(Sent(), text);
  }
  // What was sent from the first `text` on (empty when never sent).
  std::string SentFrom(const std::string& text) const {
    return From(Sent(), text);
  }
  // A row of the sysop's screen.
  std::string Row(int row) { return fake.console.screen().RowText(row); }
  // The caller types `bytes` `atSeconds` into the call.
  void Type(const std::string& bytes, double atSeconds = 0);

  bool writeDoorSys = true;
};

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_TEST_BOARD_H_
