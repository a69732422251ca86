/*
 * Checks how TRESK.SYS, TRESK.DAT and LASTPLAY.DAT are read into the game's state, and how
 * TRESK.SYS and LASTPLAY.DAT are written back. The two Parse functions are given file text
 * directly, while the loading and saving functions work on a StartedDoor and the files in its
 * temporary directory. Failures arrive as a DosError and are compared by DOS error number; one
 * test plays whole calls to see such numbers reach door.err. A test has to write its files before
 * loading, since a missing one is a failure in itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "game/game.h"
#include "game/tresk_state_files.h"
#include "platform/dos_error.h"
#include "tests/support/game_fixture.h"
#include "tests/support/started_door.h"

namespace tresk::testing {
namespace {

// Every line gets its CR LF, the last one too, so an empty string becomes a blank line in the file
// rather than a missing one.
std::string DatText(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// In file order: three combination numbers, the contents, the stethoscope switch, the scrambler
// switch, the alarm limit and the box attempt limit. Tests below overwrite entries by index, so
// the order must stay.
const std::vector<std::string> kUsualDat = {
    "12", "34", "56", "  A bag of gold ", "Y", "N", "5", "3"};

// Loads the state of a board whose TRESK.DAT holds `lines`.
TreskState Load(const std::vector<std::string>& lines,
                const std::string& lastPlay = "Nobody\r\n") {
  StartedDoor t;
  t.dir.Write("TRESK.DAT", DatText(lines));
  t.dir.Write("LASTPLAY.DAT", lastPlay);
  // The seed matters only when the scrambler line is on; otherwise the combination comes from the
  // file.
  std::mt19937 random(7);
  TreskState state;
  LoadTreskState(*t.door, random, state);
  return state;
}

// The first line alone decides, compared whole and untrimmed: "Open" followed by another line is
// open, while "OPEN " is not, nor is a file whose first line is blank.
TEST(GameStatusTest, OnlyTheWordOpenInAnyCaseCountsAsOpen) {
  const struct {
    const char* file;
    bool open;
  } cases[] = {{"OPEN\r\n", true},      {"open", true},
               {"Open\r\nx\r\n", true}, {"CLOSED\r\n", false},
               {"OPENED\r\n", false},   {" OPEN\r\n", false},
               {"OPEN \r\n", false},    {"\r\nOPEN\r\n", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTreskStatus(c.file), c.open) << c.file;
  }
  // An empty file has no first line at all, so it fails, whereas a blank first line just reads as
  // closed.
  try {
    ParseTreskStatus("");
    ADD_FAILURE() << "no failure";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, dos::kInputPastEnd);
  }
}

TEST(GameStatusTest, TheFileIsFoundInAnyCaseAndAMissingOneIsAFailure) {
  StartedDoor t;
  try {
    LoadTreskStatus(*t.door);
    ADD_FAILURE() << "no failure";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, dos::kFileNotFound);
  }
  // The same door that just failed now finds the file, under a lower-case name.
  t.dir.Write("tresk.sys", "open\r\n");
  EXPECT_TRUE(LoadTreskStatus(*t.door));
}

TEST(GameStateTest, TreskDatFailsPastItsEndOrOutOfRangeKeepingWhatCameFirst) {
  const struct {
    const char* dat;
    int number;
    std::array<int, 3> combination;
  } cases[] = {
      {"", dos::kInputPastEnd, {0, 0, 0}},
      {"12\r\n34\r\n", dos::kInputPastEnd, {12, 34, 0}},
      {"12\r\n34\r\n56\r\nx\r\nY\r\nN\r\n5\r\n",
       dos::kInputPastEnd,
       {12, 34, 56}},
      {"12\r\n-32769\r\n", dos::kOverflow, {12, 0, 0}},
      {"1\r\n2\r\n3\r\nx\r\nY\r\nN\r\n32768\r\n3\r\n",
       dos::kOverflow,
       {1, 2, 3}},
      {"1\r\n2\r\n3\r\nx\r\nY\r\nN\r\n-32768\r\n32767\r\n", 0, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    TreskState state;
    // Zero marks a number the parser never reached.
    state.combination = {0, 0, 0};
    int number = 0;
    try {
      ParseTreskDat(c.dat, state);
    } catch (const DosError& error) {
      number = error.number;
    }
    EXPECT_EQ(number, c.number) << c.dat;
    EXPECT_EQ(state.combination, c.combination) << c.dat;
  }
}

// Spaces around the contents are kept, limits of 0 and -2 are taken as they stand, and anything
// past the eighth line of TRESK.DAT or the first of LASTPLAY.DAT is ignored.
TEST(GameStateTest, ReadsEveryFieldAndDerivesTheTexts) {
  TreskState s = Load(
      {"12", "34", "56", "  A bag of gold ", "Y", "N", "0", "-2", "ignored"},
      "Jane Doe\r\nsecond line\r\n");
  EXPECT_EQ(s.combination, (std::array<int, 3>{12, 34, 56}));
  EXPECT_EQ(s.contents, "  A bag of gold ");
  EXPECT_TRUE(s.stethoscopeWorking);
  EXPECT_EQ(s.stethoscopeText, "Working!");
  EXPECT_FALSE(s.scramblerOn);
  EXPECT_EQ(s.scramblerText, "Off...");
  EXPECT_EQ(s.alarmLimit, 0);
  EXPECT_EQ(s.boxAttemptLimit, -2);
  EXPECT_EQ(s.lastPlayer, "Jane Doe");
}

TEST(GameStateTest, SwitchesAreOnlyTheSingleLetterY) {
  const struct {
    const char* line;
    bool on;
  } cases[] = {{"Y", true},   {"y", true},  {"Yes", false}, {"Y ", false},
               {" Y", false}, {"N", false}, {"", false}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = kUsualDat;
    // Both switches get the same text, so one table checks the two fields.
    lines[4] = c.line;
    lines[5] = c.line;
    TreskState s;
    ParseTreskDat(DatText(lines), s);
    EXPECT_EQ(s.stethoscopeWorking, c.on) << c.line;
    EXPECT_EQ(s.scramblerOn, c.on) << c.line;
  }
}

// The dial runs from 1 to 99. Fractions are rounded first, so 98.6 plays as 99 and 12.4 as 12; 0,
// 100, negatives and a blank line all end up as 1.
TEST(GameStateTest, CombinationNumbersOffTheDialBecomeOne) {
  const struct {
    std::vector<std::string> numbers;
    std::array<int, 3> played;
  } cases[] = {{{"0", "50", "100"}, {1, 50, 1}},
               {{"7", "99", "250"}, {7, 99, 1}},
               {{"-5", "1", "32767"}, {1, 1, 1}},
               {{"", "12.4", "98.6"}, {1, 12, 99}}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = kUsualDat;
    std::copy(c.numbers.begin(), c.numbers.end(), lines.begin());
    EXPECT_EQ(Load(lines).combination, c.played) << c.numbers[0];
  }
}

TEST(GameStateTest, ScramblerReplacesTheCombinationWithNumbersUpTo98) {
  // The file holds 99 three times because scrambled numbers stop at 98: a number left over from
  // the file would fail the range check below.
  std::vector<std::string> lines = {"99", "99", "99", "x", "N", "y", "5", "3"};
  std::set<std::array<int, 3>> seen;
  for (int call = 0; call < 20; ++call) {
    StartedDoor t;
    t.dir.Write("TRESK.DAT", DatText(lines));
    t.dir.Write("LASTPLAY.DAT", "Nobody\r\n");
    Game game(*t.door);  // seeded afresh, as every run is
    LoadTreskState(*t.door, game.random, game.state);
    EXPECT_EQ(game.state.scramblerText, "On!");
    EXPECT_EQ(game.state.stethoscopeText, "Broke...");
    for (int number : game.state.combination) {
      EXPECT_GE(number, 1);
      EXPECT_LE(number, 98);
    }
    seen.insert(game.state.combination);
  }
  // Successive runs play different combinations.
  EXPECT_GT(seen.size(), 15u);
}

TEST(GameStateTest, MissingOrEmptyFilesAreFailures) {
  StartedDoor t;
  std::mt19937 random(1);
  TreskState state;
  // A null lastPlay means the file is not written at all; an empty string writes it with no lines,
  // which is a different error.
  const struct {
    bool dat;
    const char* lastPlay;
    int number;
  } files[] = {{false, "Nobody\r\n", dos::kFileNotFound},
               {true, nullptr, dos::kFileNotFound},
               {true, "", dos::kInputPastEnd}};
  for (const auto& f : files) {
    // The cases share one directory, so files of the previous case must go first. Removing a file
    // that does not exist is no error.
    std::filesystem::remove(t.dir.File("TRESK.DAT"));
    std::filesystem::remove(t.dir.File("LASTPLAY.DAT"));
    if (f.dat) t.dir.Write("TRESK.DAT", DatText(kUsualDat));
    if (f.lastPlay) t.dir.Write("LASTPLAY.DAT", f.lastPlay);
    try {
      LoadTreskState(*t.door, random, state);
      ADD_FAILURE() << "no failure";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, f.number);
    }
  }
}

// On a shared file system a file another node has just replaced can be
// gone or stale under an open that found it, or end early: it is opened
// and read again a few times before that fails the call.
TEST(GameStateTest, AFileAnotherNodeReplacedIsReadAgain) {
  // kOpen makes the open fail and kRead the read after it, both with the given errno; kCut ends
  // the read early and uses no errno.
  enum Fault { kOpen, kRead, kCut };
  const struct {
    const char* file;
    Fault fault;
    int error;
    int times;
    int number;  // the failure's DOS error number; 0 for none
  } cases[] = {
      {"LASTPLAY.DAT", kOpen, ENOENT, 3, 0},
      {"LASTPLAY.DAT", kOpen, ESTALE, 3, 0},
      {"LASTPLAY.DAT", kRead, ESTALE, 3, 0},
      {"LASTPLAY.DAT", kRead, ENOENT, 1, 0},
      {"LASTPLAY.DAT", kCut, 0, 3, 0},
      {"TRESK.SYS", kOpen, ENOENT, 2, 0},
      {"TRESK.SYS", kRead, ESTALE, 3, 0},
      {"TRESK.SYS", kCut, 0, 1, 0},
      // Past the last try the fault stands.
      {"LASTPLAY.DAT", kOpen, ENOENT, 4, dos::kFileNotFound},
      {"LASTPLAY.DAT", kRead, ENOENT, 4, dos::kFileNotFound},
      {"TRESK.SYS", kCut, 0, 4, dos::kInputPastEnd},
  };
  // The table fixes the number of tries: three faults in a row are survived and a fourth is
  // reported, so a file is tried four times in all.
  for (const auto& c : cases) {
    StartedDoor t;
    t.dir.Write("TRESK.DAT", DatText(kUsualDat));
    t.dir.Write("LASTPLAY.DAT", "Somebody\r\n");
    t.dir.Write("TRESK.SYS", "OPEN\r\n");
    if (c.fault == kCut) {
      t.fake.files.CutReads(c.file, c.times);
    } else {
      t.fake.files.FailAccess(c.file, c.error, c.times, c.fault == kRead);
    }
    const std::string what =
        std::string(c.file) + " fault " + std::to_string(c.fault) + " error " +
        std::to_string(c.error) + " times " + std::to_string(c.times);
    // Both loads sit inside the try because the faulty file may belong to either. The check that
    // no failure was expected is reached only if neither throws.
    try {
      std::mt19937 random(1);
      TreskState state;
      EXPECT_TRUE(LoadTreskStatus(*t.door)) << what;
      LoadTreskState(*t.door, random, state);
      EXPECT_EQ(state.lastPlayer, "Somebody") << what;
      EXPECT_EQ(c.number, 0) << what << ": no failure";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, c.number) << what << ": " << error.detail;
    }
  }
}

// The door still exits with status 0 and never shows the game's prompt. In the last case 99999
// does not fit 16 bits, so it is an overflow, not an off-dial number that would become 1.
TEST(GameStateTest, FailuresAtGameStartEndTheCallThroughDoorErr) {
  const struct {
    const char* dat;
    int number;
  } cases[] = {{nullptr, 53},
               {"12\r\n34\r\n56\r\n", 62},
               {"12\r\n34\r\n99999\r\nx\r\nY\r\nN\r\n5\r\n3\r\n", 6}};
  for (const auto& c : cases) {
    GameCall call;
    // The board is written first, so that the case can then take away or replace its TRESK.DAT.
    call.WriteBoard();
    std::filesystem::remove(call.dir.File("TRESK.DAT"));
    if (c.dat) call.dir.Write("TRESK.DAT", c.dat);
    EXPECT_EQ(call.RunAsIs(), 0);
    EXPECT_EQ(call.ErrorNumber(), c.number);
    EXPECT_EQ(call.SentCount("Your Whim ?"), 0);
  }
}

// Tells a replaced file from a rewritten one: writing in place keeps the inode, renaming a new
// file over the name changes it.
ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(GameWritesTest, MarkTreskOpenReplacesTheFileWhole) {
  StartedDoor t;
  t.dir.Write("tresk.sys", "CLOSED\r\nold second line\r\n");
  ino_t before = Inode(t.dir.File("tresk.sys"));
  MarkTreskOpen(*t.door);
  EXPECT_EQ(t.dir.Read("tresk.sys"), "OPEN\r\n");
  // A new file renamed over the old one, so a crash leaves one or the other.
  EXPECT_NE(Inode(t.dir.File("tresk.sys")), before);
  // A single entry shows that no temporary file stayed behind and that no second file was made in
  // upper case beside the lower-case one.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// Saving is skipped without any error when the door runs locally or the caller's port is "0".
TEST(GameWritesTest, LocalTestRunAndPortZeroLeaveTheFilesAlone) {
  StartedDoor local({.remote = false});
  local.dir.Write("TRESK.SYS", "CLOSED\r\n");
  local.dir.Write("LASTPLAY.DAT", "Nobody\r\n");
  MarkTreskOpen(*local.door);
  SaveLastPlayer(*local.door, "Local Test Mode");
  EXPECT_EQ(local.dir.Read("TRESK.SYS"), "CLOSED\r\n");
  EXPECT_EQ(local.dir.Read("LASTPLAY.DAT"), "Nobody\r\n");

  StartedDoor remote;
  // The second line must disappear: the file is replaced whole, not overwritten from its start.
  remote.dir.Write("LASTPLAY.DAT", "Nobody\r\nx\r\n");
  SaveLastPlayer(*remote.door, "John Smith");
  EXPECT_EQ(remote.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
  // The port is changed after a save that worked, so it has to be looked at on each save, not just
  // at startup.
  remote.door->caller.comPort = "0";  // a drop file naming COM0
  SaveLastPlayer(*remote.door, "Someone Else");
  EXPECT_EQ(remote.dir.Read("LASTPLAY.DAT"), "John Smith\r\n");
}

}  // namespace
}  // namespace tresk::testing
