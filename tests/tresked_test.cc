// The sysop utility, run whole: in-process with scripted answers, and as
// the built program with its input piped.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/box_record.h"
#include "gtest/gtest.h"
#include "tests/support/fake_platform.h"
#include "tests/support/pty_process.h"
#include "tests/support/sent_bytes.h"
#include "tests/support/test_board.h"
#include "utility/utility.h"

namespace tresk {
namespace {

using testing::Occurrences;
using testing::TempDir;

// Byte 0xC4 is the horizontal line of code page 437.
const std::string kRule(78, '\xc4');

// The blanks before "Renter" and "Town" are deliberate input: the master list drops them and the
// listing on the screen keeps them, so the tests can tell the two apart.
std::string Box(int n) {
  return RentedBox("  Renter " + std::to_string(n),
                   " Town " + std::to_string(n), "Item " + std::to_string(n),
                   "1234")
      .ToBytes();
}

// Records follow each other with no header, so box n begins at byte (n - 1) * 175.
std::string Boxes(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += Box(n);
  return bytes;
}

// One run of the utility in-process on a temporary game directory.
struct Utility {
  TempDir dir;
  FakeShell shell;
  std::string out;
  std::string err;

  // Returns the exit status and replaces `out` and `err` with this run's text. The directory
  // outlives the run, so a second call finds the files the first one left. `terminal` says that
  // the output goes to a terminal, `terminalIn` that the answers come from one.
  int Run(const std::string& input, const std::vector<std::string>& args = {},
          bool terminal = false, bool terminalIn = false) {
    std::istringstream in(input);
    std::ostringstream outStream, errStream;
    UtilityIo io{in, outStream, errStream, terminal, terminalIn, shell};
    int status = RunUtility(io, dir.path(), args);
    out = outStream.str();
    err = errStream.str();
    return status;
  }
};

// The master list as it must be written: a rule before each box, none after the last, CR LF line
// ends and fields without their surrounding blanks.
std::string ListText(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    text += kRule + "\r\nBox Number..:  " + std::to_string(n) +
            "\r\nOwner.......: Renter " + std::to_string(n) +
            "\r\nCalling From: Town " + std::to_string(n) +
            "\r\nBox Contains: Item " + std::to_string(n) + "\r\n";
  }
  return text;
}

TEST(TreskedTest, CommandLineWritesTheMasterListAndEnds) {
  Utility utility;
  // The ten bytes after the third record are too few for a box and must not be listed.
  utility.dir.Write("BOX.DAT", Boxes(3) + "incomplete");
  // The name loses its leading blanks and is put in upper case.
  EXPECT_EQ(utility.Run("", {"  list.txt"}), 0);
  EXPECT_EQ(utility.dir.Read("LIST.TXT"), ListText(3));
  EXPECT_EQ(utility.out, "\nWorking . . .\n");

  // On a terminal: in light cyan, ending on a cleared screen.
  EXPECT_EQ(utility.Run("", {"list.txt"}, true), 0);
  EXPECT_EQ(utility.dir.Read("LIST.TXT"), ListText(3));
  EXPECT_EQ(utility.out,
            "\x1b[0;1;36;40m\nWorking . . .\n"
            "\x1b[2J\x1b[H\x1b[0m\x1b[2J\x1b[H");
}

// The next test gives --tab together with --nodes, and it is accepted there. Alone, each of these
// must end with status 2 before a file is made.
TEST(TreskedTest, WatchingOptionsAloneAreBadUsageNotAListName) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"--tab"}, {"--wide"}, {"--read-only"}, {"--runtime-dir", "/tmp"}}) {
    Utility utility;
    utility.dir.Write("BOX.DAT", Boxes(1));
    EXPECT_EQ(utility.Run("", args), 2) << args[0];
    EXPECT_NE(utility.err.find("usage"), std::string::npos) << args[0];
    // Only BOX.DAT may be there; an option taken as a list name would add a second file.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(utility.dir.path()),
                      std::filesystem::directory_iterator{}),
        1)
        << args[0] << ": no list written";
  }
}

// The settings file here gives the doors' runtime directory only when a
// door could use it as the file gives it.
TEST(TreskedTest, ASettingsFileThatNoDoorCouldUseIsSaidAndSkipped) {
  const std::pair<const char*, const char*> cases[] = {
      {"TRESK_RUNTIME_DIR=run\r\n",
       " line 1: TRESK_RUNTIME_DIR is not an absolute path; skipped\n"},
      {"TRESK_RUNTIME_DIR=/srv/tresk\r\nTRESK_CHARSET=koi8\r\n",
       " line 2: TRESK_CHARSET=\"koi8\": not cp437 or utf8; its "
       "TRESK_RUNTIME_DIR is not used\n"},
  };
  for (const auto& [file, said] : cases) {
    Utility utility;
    utility.dir.Write("TRESK40.INI", file);
    // A bad settings file is reported on the error stream but does not change the exit status.
    EXPECT_EQ(utility.Run("", {"--nodes", "--tab"}), 0);
    EXPECT_NE(
        utility.err.find("tresked: " + utility.dir.File("TRESK40.INI") + said),
        std::string::npos)
        << utility.err;
  }
}

TEST(TreskedTest, CommandLineWithoutBoxFileWritesNothing) {
  Utility utility;
  EXPECT_EQ(utility.Run("", {"LIST.TXT"}), 0);
  EXPECT_FALSE(utility.dir.Exists("LIST.TXT"));
  EXPECT_EQ(utility.out, "");
}

TEST(TreskedTest, MenuTakesOnlyTheWholeKey) {
  Utility utility;
  // " 1" and "1 " would show the missing-box-file notice if accepted.
  EXPECT_EQ(utility.Run("s\n 1\n1 \n\nx\nq\n1\n"), 0);
  // Only the small s started the shell, so case does not matter there.
  EXPECT_EQ(utility.shell.runs, 1);
  EXPECT_EQ(Occurrences(utility.out, "Your Whim? "), 6);
  EXPECT_EQ(utility.out.find("does not exist"), std::string::npos);
  // With the output not a terminal, no escape sequence may be written.
  EXPECT_EQ(utility.out.find('\x1b'), std::string::npos);
}

TEST(TreskedTest, EndOfInputEndsLikeQuit) {
  // The input stops at different depths: at the menu, inside a function, or at a question it
  // asked.
  for (std::string input : {"", "1", "4\n", "2\n2"}) {
    Utility utility;
    EXPECT_EQ(utility.Run(input), 0) << input;
  }
}

TEST(TreskedTest, BoxFunctionsWithoutBoxFileShowTheNotice) {
  Utility utility;
  EXPECT_EQ(utility.Run("1\n\n2\n\n3\n\n\nq\n"), 0);
  EXPECT_EQ(Occurrences(utility.out,
                        "\nSafety Deposit Box File does not exist....\n\n"
                        "One box must exist to use menu function 1, 2, 3 of "
                        "this utility. \n\n" +
                            kRule + "\n\n\nPress [ENTER]to Continue..."),
            3u);
  // Function 3 must not leave an empty list under its default name.
  EXPECT_FALSE(utility.dir.Exists("BOXLIST.TXT"));
}

TEST(TreskedTest, ListingPagesAfterEveryFourthBox) {
  Utility utility;
  utility.dir.Write("BOX.DAT", Boxes(8));
  const std::string more = "-More- Enter to Continue, or [N]..Nonstop? ";
  // After the 1, the three empty answers are for the stop after box 4, the stop after box 8 and
  // the last "Press [ENTER]".
  EXPECT_EQ(utility.Run("1\n\n\n\nq\n"), 0);
  std::string shown = utility.out;
  // The screen shows whole fields with their padding: "  Renter 1" is 10 characters and 50 blanks
  // follow, making 60; the town fills 50 and the contents 60.
  EXPECT_NE(shown.find("Box Number..: [ 1]\nOwner.......: " +
                       std::string("  Renter 1") + std::string(50, ' ') +
                       "\nCalling From: " + " Town 1" + std::string(43, ' ') +
                       "\nBox Contains: Item 1" + std::string(54, ' ') + "\n" +
                       kRule + "\n"),
            std::string::npos);
  size_t first = shown.find(more);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(shown.find("[ 4]"), first);
  EXPECT_GT(shown.find("[ 5]"), first);
  size_t second = shown.find(more, first + 1);
  EXPECT_LT(shown.find("[ 8]"), second);
  // The stop after box 8 comes although no box is left, and the closing prompt follows it
  // directly.
  EXPECT_NE(shown.find(more + "\nPress [ENTER]to Continue...", second),
            std::string::npos);
  EXPECT_EQ(Occurrences(shown, more), 2);

  struct Case {
    std::string answers;
    int prompts;
  };
  // N, or any answer ending in n, runs the rest of that listing non-stop;
  // the next listing stops again. Any other answer asks again.
  for (const Case& c : std::vector<Case>{{"1\nN\n\n1\n\n\n\nq\n", 3},
                                         {"1\nxn\n\nq\n", 1},
                                         {"1\nx\nn \n\n\nq\n", 4}}) {
    utility.Run(c.answers);
    EXPECT_EQ(Occurrences(utility.out, more), c.prompts) << c.answers;
  }
}

TEST(TreskedTest, DeleteRewritesOnlyThatRecord) {
  Utility utility;
  std::string before = Boxes(3);
  utility.dir.Write("BOX.DAT", before);
  // The first 2 is the menu function and the second the box number.
  EXPECT_EQ(utility.Run("2\n2\nq\n"), 0);
  std::string after = utility.dir.Read("BOX.DAT");
  // The record is overwritten in its place. Taking it out would shift the later boxes, whose
  // numbers come from their position in the file.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 175), before.substr(0, 175));
  EXPECT_EQ(after.substr(175, 175), DeletedBox().ToBytes());
  EXPECT_EQ(after.substr(350), before.substr(350));

  // The deleted box still takes its number in the list, with placeholder fields.
  EXPECT_EQ(utility.Run("", {"LIST.TXT"}), 0);
  EXPECT_NE(
      utility.dir.Read("LIST.TXT")
          .find("Box Number..:  2\r\nOwner.......: Deleted\r\n"
                "Calling From: ----------\r\nBox Contains: ----------\r\n"),
      std::string::npos);
}

TEST(TreskedTest, DeletePromptAnswers) {
  const std::string prompt =
      "Enter the Box Number you wish to DELETE or 0 to ABORT: ";
  struct Case {
    std::string answer;
    int prompts;   // how often the prompt was shown
    bool invalid;  // "Invalid Box Number." shown
    int deleted;   // the box deleted, 0 for none
  };
  // Zero in any spelling aborts, even with blanks around it, but " 2" is asked again. Fractions
  // are rounded with a half going to the even number: 0.4 is 0, 1.6 is 2 and 2.5 is 2. Reading
  // stops at the first character that cannot belong to the number, so "3 1" and "3abc" are both 3.
  // Numbers above the three boxes are refused without a second question.
  for (const Case& c :
       std::vector<Case>{{" 2\n0", 2, false, 0},
                         {"x\n0", 2, false, 0},
                         {"\n0", 2, false, 0},
                         {"0", 1, false, 0},
                         {" 0 ", 1, false, 0},
                         {"00", 1, false, 0},
                         {"0.4", 1, false, 0},
                         {"4", 1, true, 0},
                         {"99999999999999999999999", 1, true, 0},
                         {"3abc", 1, false, 3},
                         {"1.6", 1, false, 2},
                         {"2.5", 1, false, 2},
                         {"3 1", 1, false, 3}}) {
    Utility utility;
    utility.dir.Write("BOX.DAT", Boxes(3));
    // The empty line after the answer acknowledges the notice for a bad number; where there is no
    // notice, the menu takes it as an answer and asks again.
    EXPECT_EQ(utility.Run("2\n" + c.answer + "\n\nq\n"), 0);
    EXPECT_EQ(Occurrences(utility.out, prompt), c.prompts) << c.answer;
    EXPECT_EQ(utility.out.find("\nInvalid Box Number.\n\nPress [ENTER]") !=
                  std::string::npos,
              c.invalid)
        << c.answer;
    // The whole file is compared, so a change to any other record would show too.
    std::string expected = Boxes(3);
    if (c.deleted > 0) {
      expected.replace((c.deleted - 1) * 175, 175, DeletedBox().ToBytes());
    }
    EXPECT_EQ(utility.dir.Read("BOX.DAT"), expected) << c.answer;
  }
}

TEST(TreskedTest, MasterListFromTheMenu) {
  Utility utility;
  utility.dir.Write("BOX.DAT", Boxes(2));
  // An empty answer to the name question takes BOXLIST.TXT.
  EXPECT_EQ(utility.Run("3\n\n3\nother.txt\nq\n"), 0);
  EXPECT_EQ(utility.dir.Read("BOXLIST.TXT"), ListText(2));
  EXPECT_EQ(utility.dir.Read("other.txt"), ListText(2));
  EXPECT_EQ(Occurrences(utility.out, "\nWorking . . .\n"), 2);
}

TEST(TreskedTest, LockOutAppendsTheTrimmedUpperCasedName) {
  Utility utility;
  // The file exists in lower case and must be found and added to, not joined by a second one in
  // upper case.
  utility.dir.Write("lockout.lst", "EARLIER\r\n");
  // Five prompts come from four uses of the function, since the empty name is asked again. "a" and
  // " A " both abort, so the single letter is recognised after trimming and in either case.
  EXPECT_EQ(
      utility.Run("4\n  john smith  \n4\na\n4\n\n A \n4\nJohn Smith\nq\n"), 0);
  // A name already in the file is added again: duplicates are not looked for.
  EXPECT_EQ(utility.dir.Read("lockout.lst"),
            "EARLIER\r\nJOHN SMITH\r\nJOHN SMITH\r\n");
  EXPECT_EQ(
      Occurrences(utility.out, "Full Name of User to LOCK OUT or A to ABORT: "),
      5);
}

TEST(TreskedTest, ResetWritesClosed) {
  Utility utility;
  // The second line shows that the file is replaced whole, not only its first line.
  utility.dir.Write("TRESK.SYS", "OPEN\r\nleft over\r\n");
  utility.dir.Write("TRESK.DAT", "12\r\n");
  EXPECT_EQ(utility.Run("5\nq\n"), 0);
  EXPECT_EQ(utility.dir.Read("TRESK.SYS"), "CLOSED\r\n");
  // The reset touches TRESK.SYS alone.
  EXPECT_EQ(utility.dir.Read("TRESK.DAT"), "12\r\n");
}

TEST(TreskedTest, WriteProtectedFileEndsWithAMessage) {
  Utility utility;
  utility.dir.Write("TRESK.SYS", "OPEN\r\n");
  chmod(utility.dir.File("TRESK.SYS").c_str(), 0444);
  // The failure in function 5 ends the run with status 1, before q is read. The name locked out
  // earlier stays in its file.
  EXPECT_EQ(utility.Run("4\nEVE\n5\nq\n"), 1);
  EXPECT_EQ(utility.dir.Read("TRESK.SYS"), "OPEN\r\n");
  EXPECT_EQ(utility.dir.Read("LOCKOUT.LST"), "EVE\r\n");
  EXPECT_NE(utility.err.find("TRESK.SYS"), std::string::npos) << utility.err;
  // The first letter is left out so that either case of it matches.
  EXPECT_NE(utility.err.find("ermission denied"), std::string::npos)
      << utility.err;
}

TEST(TreskedTest, AListInAMissingDirectoryNamesTheDirectory) {
  Utility utility;
  utility.dir.Write("BOX.DAT", Boxes(1));
  // Both nodir and sub are missing; the message must name the outermost one, in upper case like
  // the rest of the name.
  EXPECT_EQ(utility.Run("", {"nodir/sub/list.txt"}), 1);
  EXPECT_NE(utility.err.find("the directory " + utility.dir.File("NODIR") +
                             " does not exist"),
            std::string::npos)
      << utility.err;
  // A file on the way is no missing directory: its own reason stays.
  EXPECT_EQ(utility.Run("", {"BOX.DAT/list.txt"}), 1);
  EXPECT_NE(utility.err.find("Not a directory"), std::string::npos)
      << utility.err;
}

TEST(TreskedTest, TerminalGetsColoursAndUtf8Rules) {
  Utility utility;
  EXPECT_EQ(utility.Run("6\n\nq\n", {}, true), 0);
  std::string rule;
  // The same line of 78 as kRule, each character now three bytes of UTF-8.
  for (int i = 0; i < 78; ++i) rule += "\xe2\x94\x80";
  // The raw code page 437 byte would not be valid UTF-8 on a terminal.
  EXPECT_EQ(utility.out.find('\xc4'), std::string::npos);
  // The title is 37 characters, so 21 blanks centre it on 80 columns.
  EXPECT_NE(
      utility.out.find("\x1b[2J\x1b[H\n\x1b[0;1;37;40m" + std::string(21, ' ') +
                       "The Tresk Sysop Utility - Version 1.0\n"),
      std::string::npos);
  EXPECT_NE(
      utility.out.find("\x1b[0;1;33;40m\n\n" + rule + "\n\x1b[0;1;36;40m\n"),
      std::string::npos);
  EXPECT_NE(
      utility.out.find("\x1b[0;1;37;40mPress \x1b[0;1;31;40m[\x1b[0;1;33;40m"
                       "ENTER\x1b[0;1;31;40m]\x1b[0;1;37;40mto Continue..."),
      std::string::npos);
}

TEST(TreskedTest, TerminalShowsFieldBytesAsGlyphsAndTypingIsCp437) {
  Utility utility;
  utility.dir.Write("BOX.DAT",
                    RentedBox("Eve", "Town", "\x1b[2J\x84", "1234").ToBytes());
  EXPECT_EQ(
      utility.Run("1\n\n4\nM\xc3\xbcller \xe2\x82\xac\nq\n", {}, true, true),
      0);
  // The caller's ESC shows as the PC's arrow glyph; the typed u-umlaut is
  // stored as its code page 437 byte, the euro sign (not in it) as "?".
  EXPECT_NE(utility.out.find("Box Contains: \xe2\x86\x90[2J\xc3\xa4"),
            std::string::npos);
  // Sent raw, these field bytes would clear the sysop's screen.
  EXPECT_EQ(utility.out.find("\x1b[2J\x84"), std::string::npos);
  // Upper-casing changes only ASCII letters, so byte 0x81 stays the small u-umlaut.
  EXPECT_EQ(utility.dir.Read("LOCKOUT.LST"), "M\x81LLER ?\r\n");
  // A terminal echoes the answers itself.
  EXPECT_EQ(utility.out.find("Whim? \x1b[0;37;40m1\n"), std::string::npos);
}

TEST(TreskedTest, BackspaceAndDeleteEraseInEveryAnswer) {
  struct Case {
    // Some literals are split after \x7f because a hex escape takes in every hex digit after it:
    // "\x7f2" and "\x7fbob" would not be the bytes meant.
    const char* input;
    bool terminalIn;
    int deleted;          // the box deleted, 0 for none
    const char* lockout;  // LOCKOUT.LST afterwards
  };
  // Both BS and DEL erase, whether or not the input is a terminal. An answer erased to nothing
  // counts as empty, so the name is asked again. In "ab", BS, DEL, "a" the final text is "a",
  // which aborts.
  for (const Case& c : std::vector<Case>{
           {"2\n1\b3\nq\n", false, 3, ""},
           {"2\n1\x7f"
            "2\nq\n",
            true, 2, ""},
           {"2\n13\b\nq\n", false, 1, ""},
           {"2\n1\b\b0\nq\n", false, 0, ""},  // an erase on nothing
           {"4\njoe\b\b\bbob\nq\n", false, 0, "BOB\r\n"},
           {"4\njoe\x7f\b\x7f"
            "bob\nq\n",
            true, 0, "BOB\r\n"},
           {"4\nx\b\nbob\nq\n", false, 0, "BOB\r\n"},  // erased to empty
           {"4\nab\b\x7f"
            "a\n1\x7fq\n",
            false, 0, ""},  // abort, then quit
           // On a terminal an erase takes the whole UTF-8 character.
           {"4\nm\xc3\xbc\x7fu\nq\n", true, 0, "MU\r\n"},
       }) {
    SCOPED_TRACE(c.input);
    Utility utility;
    utility.dir.Write("BOX.DAT", Boxes(3));
    EXPECT_EQ(utility.Run(c.input, {}, false, c.terminalIn), 0);
    std::string expected = Boxes(3);
    if (c.deleted > 0) {
      expected.replace((c.deleted - 1) * 175, 175, DeletedBox().ToBytes());
    }
    EXPECT_EQ(utility.dir.Read("BOX.DAT"), expected);
    // A missing file counts as empty, so the cases that lock out nobody need no separate check.
    EXPECT_EQ(utility.dir.Exists("LOCKOUT.LST")
                  ? utility.dir.Read("LOCKOUT.LST")
                  : "",
              c.lockout);
  }
  // Without a terminal the answer is shown as it was acted on.
  Utility utility;
  EXPECT_EQ(utility.Run("4\njoe\b\b\bbob\nq\n"), 0);
  EXPECT_NE(utility.out.find("A to ABORT: bob\n"), std::string::npos)
      << utility.out;
}

// The built program, with its input piped and its output in files.
struct ProgramRun {
  // Stays -1 when the fork fails or a signal ends the program, so no expected exit status matches
  // it.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `dir`, which is its game directory, and returns once it has ended. Input and
// output go through hidden files there rather than pipes, so neither side can block on a full
// pipe, and the program meets the end of its input right after `input`.
ProgramRun RunProgram(const TempDir& dir, const std::string& input,
                      const std::vector<std::string>& args) {
  dir.Write(".input", input);
  pid_t child = fork();
  if (child == 0) {
    // _exit leaves without running the exit handlers or flushing the buffers that the child copied
    // from the test process.
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int in = open(".input", O_RDONLY);
    int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // execv wants pointers to non-const characters but does not change them; the strings in `args`
    // live until the call.
    std::vector<char*> argv{const_cast<char*>(TRESKED_PATH)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(TRESKED_PATH, argv.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  // Read only after waitpid, when the program can write no more.
  run.out = dir.Read(".stdout");
  run.err = dir.Read(".stderr");
  return run;
}

TEST(TreskedProgramTest, CommandLineRun) {
  TempDir dir;
  // With no BOX.DAT yet, the run succeeds and writes no list; the same command below then makes
  // one.
  ProgramRun none = RunProgram(dir, "", {"list.txt"});
  EXPECT_EQ(none.status, 0);
  EXPECT_FALSE(dir.Exists("LIST.TXT"));

  dir.Write("BOX.DAT", Boxes(3));
  ProgramRun run = RunProgram(dir, "", {"list.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\nWorking . . .\n");
  EXPECT_EQ(dir.Read("LIST.TXT"), ListText(3));
}

TEST(TreskedProgramTest, PipedMenuRunAndFileError) {
  TempDir dir;
  dir.Write("TRESK.SYS", "OPEN\r\n");
  // There is no q: the end of the input closes the menu with status 0.
  ProgramRun run = RunProgram(dir, "5\n", {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("TRESK.SYS"), "CLOSED\r\n");
  // With the input not a terminal nothing else echoes the answer, so the program prints it after
  // the prompt.
  EXPECT_NE(run.out.find("Your Whim? 5\n"), std::string::npos);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);

  chmod(dir.File("TRESK.SYS").c_str(), 0444);
  ProgramRun denied = RunProgram(dir, "5\nq\n", {});
  EXPECT_EQ(denied.status, 1);
  EXPECT_NE(denied.err.find("TRESK.SYS"), std::string::npos) << denied.err;
}

TEST(TreskedProgramTest, PcBackspaceErasesOnATerminalWhateverItsEraseKey) {
  for (char erase : {'\x7f', '\b'}) {
    SCOPED_TRACE(static_cast<int>(erase));
    // The key the terminal does not take as its erase reaches the program.
    const std::string other(1, erase == '\b' ? '\x7f' : '\b');
    TempDir dir;
    dir.Write("BOX.DAT", Boxes(3));
    testing::Pty terminal;
    struct termios settings = terminal.Settings();
    settings.c_cc[VERASE] = static_cast<cc_t>(erase);
    // Set before the program starts, so that its first read already works under this erase key.
    ASSERT_EQ(tcsetattr(terminal.slave(), TCSANOW, &settings), 0);
    testing::Process tresked({TRESKED_PATH}, dir.path(), {}, terminal.slave());
    // `other` passes through the terminal and must be erased by the program: "1", erase, "3"
    // deletes box 3. In the last step the terminal itself takes back the 1, so the program reads
    // just q.
    const std::pair<const char*, std::string> steps[] = {
        {"Your Whim? ", "2\r"},
        {"or 0 to ABORT: ", "1" + other + "3\r"},
        {"Your Whim? ", "4\r"},
        {"A to ABORT: ", "joe" + other + other + other + "bob\r"},
        {"Your Whim? ", "1" + std::string(1, erase) + "q\r"},
    };
    for (const auto& [prompt, answer] : steps) {
      bool found = false;
      // Each answer is typed only after its prompt is seen; a missing prompt stops the test after
      // five seconds with all the output shown.
      terminal.ReadUntil(prompt, 5000, &found);
      ASSERT_TRUE(found) << prompt << "\n" << terminal.all();
      ASSERT_TRUE(terminal.Write(answer));
    }
    terminal.ReadUntilQuiet(200);
    EXPECT_EQ(tresked.Wait(5000), 0);
    std::string expected = Boxes(3);
    // Box 3 begins after two records, at byte 350.
    expected.replace(2 * 175, 175, DeletedBox().ToBytes());
    EXPECT_EQ(dir.Read("BOX.DAT"), expected);
    EXPECT_EQ(dir.Read("LOCKOUT.LST"), "BOB\r\n");
  }
}

TEST(TreskedProgramTest, HelpAndVersion) {
  TempDir dir;
  ProgramRun help = RunProgram(dir, "", {"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the start of the help is fixed here, while the version below must match whole.
  EXPECT_EQ(help.out.rfind("Usage: tresked", 0), 0u);
  ProgramRun version = RunProgram(dir, "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tresked 1.0\n");
}

}  // namespace
}  // namespace tresk
