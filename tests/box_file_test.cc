// BOX.DAT records and the file operations on them.

#include "formats/box_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/box_journal.h"
#include "formats/box_record.h"
#include "gtest/gtest.h"
#include "platform/dos_error.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/test_board.h"

namespace tresk {
namespace {

using testing::TempDir;

// `text` must not be longer than `width`: the unsigned difference would wrap round to a huge
// count.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Whole records of 175 bytes laid end to end, so box n starts at byte (n - 1) * 175. The owners
// are numbered from 1 like the boxes.
std::string Boxes(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    bytes += RentedBox("Renter " + std::to_string(i), "Town", "Gold", "1234")
                 .ToBytes();
  }
  return bytes;
}

// The fields are 60 + 50 + 60 + 4 + 1 = 175 bytes. A renter's name keeps its leading blank, while
// the contents are trimmed and the 55 letters of the town are cut to 50.
TEST(BoxRecordTest, FormsCutAndFillEachField) {
  BoxRecord rented =
      RentedBox(" Renter ", std::string(55, 'L'), "  a gold ring  ", "0420");
  EXPECT_EQ(rented.ToBytes(), Padded(" Renter ", 60) + std::string(50, 'L') +
                                  Padded("a gold ring", 60) + "0420" + "N");

  // Cracking trims the names and the town, keeps the contents and the combination, and turns the
  // last byte from N to Y.
  BoxRecord cracked = CrackedBox(rented, "  Cracker ", "  Far Away  ");
  EXPECT_EQ(cracked.ToBytes(),
            Padded("Cracker Cracked Renter SD Box!", 60) +
                Padded("Far Away", 50) + Padded("a gold ring", 60) + "0420Y");

  // Long names make the cracked owner longer than its field: it is cut.
  BoxRecord longCrack = CrackedBox(RentedBox(std::string(40, 'R'), "", "", "1111"),
                                   std::string(30, 'C'), std::string(70, 'T'));
  // 30 + 9 + 40 makes 79 characters; cut to 60, the owner keeps only 21 letters of the renter's
  // name and loses the closing words.
  EXPECT_EQ(longCrack.owner,
            (std::string(30, 'C') + " Cracked " + std::string(40, 'R'))
                .substr(0, 60));
  EXPECT_EQ(longCrack.callingFrom, std::string(50, 'T'));

  // The final Y makes a deleted box count as opened, so it cannot be cracked, and its record keeps
  // its place so that later boxes keep their numbers.
  EXPECT_EQ(DeletedBox().ToBytes(), Padded("Deleted", 60) +
                                        Padded("----------", 50) +
                                        Padded("----------", 60) + "----Y");
}

TEST(BoxRecordTest, BytesRoundTripAndOpenedIsExactlyY) {
  std::string bytes = Boxes(1);
  // Byte 174 is the last of the record, the opened mark. A lower-case y does not count as opened,
  // yet it has to come back unchanged.
  bytes[174] = 'y';
  BoxRecord box = BoxRecord::FromBytes(bytes);
  EXPECT_EQ(box.ToBytes(), bytes);
  EXPECT_FALSE(box.IsOpened());
  EXPECT_EQ(box.owner, Padded("Renter 1", 60));
}

TEST(BoxRecordTest, AShortRecordIsInputPastEnd) {
  // 174 is one byte short of a record, the longest input that must still be refused.
  for (size_t length : {0, 1, 174}) {
    try {
      BoxRecord::FromBytes(Boxes(1).substr(0, length), "/node/BOX.DAT");
      ADD_FAILURE() << length << " bytes";
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, dos::kInputPastEnd);
      EXPECT_EQ(error.detail, "/node/BOX.DAT: input past end");
    }
  }
}

TEST(BoxRecordTest, ABlockHoldsItsWholeRecordsAndTheFirstOwnedIsFound) {
  // 3 * 175 + 174 = 699 bytes hold three whole records; the blank tail is one byte short of a
  // fourth.
  std::string block = Boxes(3) + std::string(174, ' ');
  EXPECT_EQ(WholeRecords(block), 3u);
  EXPECT_EQ(WholeRecords(block.substr(0, 174)), 0u);
  // Record indexes within a block count from 0, unlike box numbers: index 1 is bytes 175 to 349.
  EXPECT_EQ(RecordBytes(block, 1), Boxes(2).substr(175));
  const struct {
    // The name is passed already in upper case. It has to match the whole trimmed owner, so
    // "RENTER" does not find "Renter 1".
    const char* upperName;
    std::optional<size_t> found;
  } cases[] = {{"RENTER 2", 1},
               {"RENTER 1", 0},
               {"RENTER", std::nullopt},
               {"", std::nullopt},
               {"RENTER 4", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(FirstOwnedRecord(block, c.upperName), c.found) << c.upperName;
  }
  // A blank owner field is owned by the blank name; the incomplete last
  // record never counts.
  std::string blank = DeletedBox().ToBytes();
  // The owner is the first 60 bytes of the record.
  blank.replace(0, 60, std::string(60, ' '));
  EXPECT_EQ(FirstOwnedRecord(Boxes(1) + blank, ""), 1u);
  EXPECT_EQ(FirstOwnedRecord(Boxes(1) + blank.substr(0, 174), ""),
            std::nullopt);
}

TEST(BoxRecordTest, OwnerIsComparedTrimmedWithoutCase) {
  BoxRecord box = RentedBox("  John Smith", "Town", "Gold", "1234");
  EXPECT_TRUE(OwnedBy(box, "JOHN SMITH  "));
  // Only outer blanks are ignored; the doubled blank inside the name makes it another name.
  EXPECT_FALSE(OwnedBy(box, "John  Smith"));
  // After a crack the owner field reads "Eve Cracked John Smith SD Box!", so the renter no longer
  // owns a box and the name as a whole no longer matches.
  EXPECT_FALSE(OwnedBy(CrackedBox(box, "Eve", "Here"), "John Smith"));
}

TEST(BoxFileTest, CountsOnlyWholeRecords) {
  TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  EXPECT_FALSE(file.exists());
  EXPECT_EQ(file.boxCount(), 0);
  // The lengths lie on both sides of a record's end: 349 bytes are one record and 174 left over,
  // 350 are two.
  for (auto [length, count] : std::vector<std::pair<size_t, long>>{
           {0, 0}, {174, 0}, {175, 1}, {349, 1}, {350, 2}}) {
    dir.Write("BOX.DAT", Boxes(3).substr(0, length));
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.boxCount(), count) << length << " bytes";
  }
}

TEST(BoxFileTest, AppendCreatesTheFileAndOverwritesAnIncompleteRecord) {
  TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  BoxRecord first = RentedBox("First", "Here", "Coins", "1111");
  EXPECT_EQ(file.AppendBox(first), 1);
  EXPECT_EQ(dir.Read("BOX.DAT"), first.ToBytes());

  // 175 + 174 = 349 bytes count as one box, so the next record goes to offset 175 as box 2. Its
  // 175 bytes cover the whole tail, and no x is left behind.
  dir.Write("BOX.DAT", first.ToBytes() + std::string(174, 'x'));
  BoxRecord second = RentedBox("Second", "There", "Pearls", "2222");
  EXPECT_EQ(file.AppendBox(second), 2);
  EXPECT_EQ(dir.Read("BOX.DAT"), first.ToBytes() + second.ToBytes());
  EXPECT_EQ(file.readBox(2).ToBytes(), second.ToBytes());
}

TEST(BoxFileTest, CrackWritesOneRecordAndRefusesAnOpenedBox) {
  TempDir dir;
  std::string before = Boxes(3);
  dir.Write("BOX.DAT", before);
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  auto crack = [](const BoxRecord& box) {
    return CrackedBox(box, "Eve", "Nowhere");
  };
  ASSERT_TRUE(file.CrackBox(2, crack));
  std::string after = dir.Read("BOX.DAT");
  ASSERT_EQ(after.size(), before.size());
  // Box 2 occupies bytes 175 to 349. The records before and after it must stay as they were, since
  // other boxes share the file.
  EXPECT_EQ(after.substr(0, 175), before.substr(0, 175));
  EXPECT_EQ(after.substr(350), before.substr(350));
  EXPECT_EQ(after.substr(175, 175),
            CrackedBox(BoxRecord::FromBytes(before.substr(175, 175)), "Eve",
                       "Nowhere")
                .ToBytes());

  // Box 2 is opened by now. The callback must not even be asked for a new record, so a second
  // cracker cannot replace the first one's.
  int calls = 0;
  EXPECT_FALSE(file.CrackBox(2, [&](const BoxRecord& box) {
    ++calls;
    return CrackedBox(box, "Mallory", "Elsewhere");
  }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dir.Read("BOX.DAT"), after);
}

TEST(BoxFileTest, WriteBoxRewritesOnlyAnExistingRecord) {
  TempDir dir;
  std::string before = Boxes(3);
  dir.Write("BOX.DAT", before);
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  file.writeBox(3, DeletedBox());
  EXPECT_EQ(dir.Read("BOX.DAT"), before.substr(0, 350) + DeletedBox().ToBytes());
  // 0 and 4 lie just outside the three boxes. Writing box 4 would lengthen the file, which only
  // AppendBox may do; the size stays 3 * 175 = 525.
  for (long n : {0L, 4L}) {
    EXPECT_THROW(file.writeBox(n, DeletedBox()), DosError) << n;
    EXPECT_THROW(file.readBox(n), DosError) << n;
  }
  EXPECT_EQ(dir.Read("BOX.DAT").size(), 525u);
}

TEST(BoxFileTest, WalksBlocksAndFindsTheOwnerPastTheFirstBlock) {
  TempDir dir;
  std::string bytes = Boxes(2500);
  // Index 2100 from 0 is box 2101. The leading blanks and the mixed case also check that the
  // search compares names as OwnedBy does.
  bytes.replace(2100 * 175, 60, Padded("  Late Renter", 60));
  // The seven bytes after the last record must be taken neither for a box nor for an error.
  dir.Write("BOX.DAT", bytes + "partial");
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  EXPECT_EQ(file.FindOwnedBox("late renter"), 2101);
  EXPECT_EQ(file.FindOwnedBox("Nobody"), std::nullopt);

  std::vector<long> seen;
  // The walk starts at the given box number, hands out numbers counted from the start of the file,
  // and ends with the last whole record.
  file.ForEachBox(2498, [&](long n, const BoxRecord& box) {
    EXPECT_EQ(box.owner, Padded("Renter " + std::to_string(n), 60));
    seen.push_back(n);
    return true;
  });
  EXPECT_EQ(seen, (std::vector<long>{2498, 2499, 2500}));

  long last = 0;
  file.ForEachBox(1, [&](long n, const BoxRecord&) {
    last = n;
    // Returning false stops the walk after the current box: box 1500 is still seen, 1501 is not.
    return n < 1500;
  });
  EXPECT_EQ(last, 1500);
  EXPECT_EQ(BoxFile(PosixFileSystem(), dir.File("NONE.DAT")).FindOwnedBox("x"),
            std::nullopt);
}

// The check of renting reads raw records; it must answer as OwnedBy does.
TEST(BoxFileTest, FindOwnedBoxAgreesWithOwnedBy) {
  TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  // Each name serves both as owner and as caller. The 70 letters are cut to 60 in the record but
  // not in the caller's name, so what counts is that both checks give the same answer, not that
  // equal names match.
  const std::vector<std::string> names = {
      "John Smith", " JOHN SMITH  ", "john  smith", "John Smiths", "",
      "   ", "\x8e\x81ller", "\x8e\x81LLER", std::string(70, 'z')};
  for (const std::string& owner : names) {
    dir.Write("BOX.DAT", RentedBox(owner, "Town", "Gold", "1234").ToBytes());
    BoxRecord box = file.readBox(1);
    for (const std::string& caller : names) {
      EXPECT_EQ(file.FindOwnedBox(caller).has_value(), OwnedBy(box, caller))
          << "owner '" << owner << "', caller '" << caller << "'";
    }
  }
  EXPECT_TRUE(OwnedBy(RentedBox("\x8e\x81ller", "", "", ""), "\x8e\x81LLER"));
  // Case is folded for the letters a to z only; other bytes have to be equal, so \x84 and \x8e
  // stay different.
  EXPECT_FALSE(OwnedBy(RentedBox("\x84", "", "", ""), "\x8e"));
}

TEST(BoxFileTest, ReadOnlyFileRefusesEveryWrite) {
  TempDir dir;
  // The incomplete tail is there to show that a refused append does not trim it either.
  std::string before = Boxes(1) + "tail";
  dir.Write("BOX.DAT", before);
  chmod(dir.File("BOX.DAT").c_str(), 0444);
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  try {
    file.AppendBox(DeletedBox());
    FAIL() << "append succeeded";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number, dos::kPermissionDenied);
    EXPECT_NE(error.detail.find("BOX.DAT"), std::string::npos);
  }
  EXPECT_THROW(file.writeBox(1, DeletedBox()), DosError);
  // Refused although the callback would hand back the same record.
  EXPECT_THROW(file.CrackBox(1, [](const BoxRecord& b) { return b; }),
               DosError);
  EXPECT_EQ(dir.Read("BOX.DAT"), before);
  EXPECT_EQ(file.boxCount(), 1);
}

// A write that the system cuts short (here by a file size limit, as a full
// disk would) leaves the file at its old length.
TEST(BoxFileTest, FailedAppendCutsTheFileBack) {
  TempDir dir;
  std::string before = Boxes(1) + std::string(30, 'x');
  dir.Write("BOX.DAT", before);
  // The size limit holds for a whole process, so it is set in a child and the test program itself
  // keeps its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child; ignored, it lets the write fail with an error
    // instead.
    signal(SIGXFSZ, SIG_IGN);
    // The new record would run from byte 175 to 350, past the limit of 250, so it cannot be
    // written whole.
    struct rlimit limit = {250, 250};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = 1;
    try {
      BoxFile(PosixFileSystem(), dir.File("BOX.DAT")).AppendBox(DeletedBox());
    } catch (const DosError& error) {
      status = error.number == dos::kDiskFull ? 0 : 2;
    }
    // Leaves without running the destructors and test clean-up that the child copied from its
    // parent.
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: wrong error";
  std::string after = dir.Read("BOX.DAT");
  EXPECT_EQ(after.size(), before.size());
  // The 30 bytes after the first record are not compared, because the append starts on top of
  // them.
  EXPECT_EQ(after.substr(0, 175), before.substr(0, 175));
}

}  // namespace
}  // namespace tresk

namespace tresk::testing {
namespace {

// The journal a write of `record` at `offset` leaves, the file having
// been `before` until then.
std::string Journal(off_t offset, const std::string& before,
                    const std::string& record) {
  JournalWrite write;
  write.offset = offset;
  write.oldLength = static_cast<off_t>(before.size());
  // Holds the bytes the write would replace: 175 for a whole record, fewer for an incomplete tail,
  // none for an append at the end. The check also keeps negative offsets and those past the end
  // away from substr, which would throw.
  if (offset >= 0 && static_cast<size_t>(offset) < before.size()) {
    write.before = before.substr(static_cast<size_t>(offset), 175);
  }
  write.record = record;
  return JournalEntry(write);
}

TEST(BoxJournalTest, TheNextUseOnAnyNodeFinishesAWriteThatWasCutShort) {
  TempDir dir;
  dir.Write("shared/.keep", "");
  dir.Write("node1/.keep", "");
  dir.Write("node2/.keep", "");
  std::filesystem::create_symlink(dir.File("shared/BOX.DAT"),
                                  dir.File("node1/BOX.DAT"));
  std::filesystem::create_symlink(dir.File("shared/BOX.DAT"),
                                  dir.File("node2/BOX.DAT"));
  BoxFile node1(PosixFileSystem(), dir.File("node1/BOX.DAT"));
  BoxFile node2(PosixFileSystem(), dir.File("node2/BOX.DAT"));
  node1.AppendBox(RentedBox("Owner", "Town", "Gold", "1234"));
  // Taken before the crack, because the journal made below has to describe the file as it was
  // before that write.
  std::string before = dir.Read("shared/BOX.DAT");
  BoxRecord cracked = CrackedBox(node1.readBox(1), "Thief", "Elsewhere");
  // A crack on node 1 killed after its journal and half its record; the
  // journal lies beside the real file, where node 2 finds it.
  node1.CrackBox(1, [&](const BoxRecord&) { return cracked; });
  EXPECT_FALSE(dir.Exists("shared/BOX.DAT.jnl"));
  dir.Write("shared/BOX.DAT.jnl", Journal(0, before, cracked.ToBytes()));
  std::string half = before;
  // Only the owner field is new; the opened mark at byte 174 is still N, so without the replay the
  // box would look closed.
  half.replace(0, 60, cracked.ToBytes().substr(0, 60));
  dir.Write("shared/BOX.DAT", half);
  // The journal is replayed before the box is looked at. The box is then opened, and node 2's
  // crack is refused.
  EXPECT_FALSE(node2.CrackBox(1, [](const BoxRecord& box) { return box; }));
  EXPECT_EQ(dir.Read("shared/BOX.DAT"), cracked.ToBytes());
  EXPECT_FALSE(dir.Exists("shared/BOX.DAT.jnl"));
  EXPECT_FALSE(dir.Exists("node1/BOX.DAT.jnl"));
}

TEST(BoxJournalTest, ATornOrStaleJournalIsDroppedAndTheFileKept) {
  TempDir dir;
  BoxFile file(PosixFileSystem(), dir.File("BOX.DAT"));
  file.AppendBox(RentedBox("Owner", "Town", "Gold", "1234"));
  const std::string one = dir.Read("BOX.DAT");
  const std::string record = CrackedBox(file.readBox(1), "T", "E").ToBytes();
  const std::string entry = Journal(0, one, record);
  const std::string other =
      RentedBox("Other", "Town", "Gold", "4321").ToBytes();
  // Only the offset and the record are set. At 17,500,000 the offset is far past the single record
  // on file, so this form too must not be replayed.
  JournalWrite old;  // the older form, which kept no old length
  old.offset = 175 * 100000;
  old.record = record;
  // `entry` is a sound journal for the file, so the first three cases fail by their damage alone.
  // The last three are intact but no longer fit the file, by its length or by the bytes at the
  // offset.
  struct Case {
    const char* what;
    std::string journal;
    std::string file;  // as it stands when the journal is found
  } cases[] = {
      {"torn", entry.substr(0, 100), one},
      {"cut by a byte", entry.substr(0, entry.size() - 1), one},
      {"damaged", std::string(entry).replace(50, 1, "x"), one},
      {"past the end", Journal(175 * 100000, one, record), one},
      {"negative offset", Journal(-175, one, record), one},
      {"no record's offset", Journal(10, one, record), one},
      {"older form past the end", JournalEntry(old), one},
      // Written before a record that came later: never replayed over it.
      {"append, a box rented since", Journal(175, one, record), one + other},
      {"crack, the record rewritten since", Journal(0, one, record), other},
      {"append, the file cut since", Journal(175, one + other, record), one},
  };
  for (const Case& c : cases) {
    dir.Write("BOX.DAT", c.file);
    dir.Write("BOX.DAT.jnl", c.journal);
    // Counting the boxes is enough to have the journal examined and dropped; no write is needed.
    EXPECT_EQ(file.boxCount(), static_cast<long>(c.file.size() / 175))
        << c.what;
    EXPECT_EQ(dir.Read("BOX.DAT"), c.file) << c.what;
    EXPECT_FALSE(dir.Exists("BOX.DAT.jnl")) << c.what;
  }
}

// A shared file system may say ENOENT or ESTALE for a journal another
// node has just removed, or for one it has just written: a fresh look-up
// tells. Not there is no journal; there, it is read again and replayed.
// A fault that stands names the journal, not BOX.DAT.
TEST(BoxJournalTest, AJournalGoneOrStaleIsLookedUpAfresh) {
  enum Pending { kNone, kPending };
  struct Case {
    const char* what;
    Pending pending;  // a journal of a cut-short crack is on the disk
    int error;
    // One or two failures are overcome by trying again, ten outlast the attempts. EACCES is not
    // retried: a single one is already the final answer.
    int times;
    // True puts the fault on reading the journal, false on opening it.
    bool reads;
    int number;  // the failure's DOS error number; 0 for none
  } cases[] = {
      {"stale on open, gone", kNone, ESTALE, 1, false, 0},
      {"stale on open, there", kPending, ESTALE, 1, false, 0},
      {"gone on open, there", kPending, ENOENT, 2, false, 0},
      {"stale on read, there", kPending, ESTALE, 2, true, 0},
      {"gone on read, there", kPending, ENOENT, 1, true, 0},
      {"stale on every read", kPending, ESTALE, 10, true, dos::kDeviceFault},
      {"unreadable", kPending, EACCES, 1, false, dos::kPermissionDenied},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // Sets the file up without faults, so that the failures counted out below all fall on the
    // append under test.
    BoxFile plain(PosixFileSystem(), dir.File("BOX.DAT"));
    plain.AppendBox(RentedBox("Owner", "Town", "Gold", "1234"));
    const std::string one = dir.Read("BOX.DAT");
    BoxRecord cracked = CrackedBox(plain.readBox(1), "Thief", "Elsewhere");
    if (c.pending == kPending) {
      // BOX.DAT still holds the old record, as if the crack had stopped right after its journal
      // was written.
      dir.Write("BOX.DAT.jnl", Journal(0, one, cracked.ToBytes()));
    }
    FaultFileSystem files(PosixFileSystem());
    files.FailAccess("BOX.DAT.jnl", c.error, c.times, c.reads);
    try {
      BoxFile(files, dir.File("BOX.DAT"))
          .AppendBox(RentedBox("Renter", "Town", "Tin", "5555"));
      // Reached only when nothing was thrown, which is right just for the cases that expect number
      // 0.
      EXPECT_EQ(c.number, 0) << c.what << ": no failure";
      // Box 1 shows whether the journal was replayed before the append: cracked if one was
      // pending, otherwise untouched.
      EXPECT_EQ(dir.Read("BOX.DAT").substr(0, 175),
                c.pending == kPending ? cracked.ToBytes() : one)
          << c.what;
      EXPECT_FALSE(dir.Exists("BOX.DAT.jnl")) << c.what;
    } catch (const DosError& error) {
      EXPECT_EQ(error.number, c.number) << c.what << ": " << error.detail;
      EXPECT_TRUE(error.detail.starts_with(dir.File("BOX.DAT.jnl") + ": "))
          << c.what << ": " << error.detail;
      // A journal that could not be read must stay, or the cut-short write could no longer be
      // finished by a later use.
      EXPECT_TRUE(dir.Exists("BOX.DAT.jnl")) << c.what << ": kept";
    }
  }
}

}  // namespace
}  // namespace tresk::testing
