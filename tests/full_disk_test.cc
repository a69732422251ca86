// Whole calls on a disk that fills up in the middle of a write. The call's
// file layer may not grow any file past a limit, so a write across the
// limit is cut short there and fails with EFBIG, which the door reports as
// disk full (61).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/box_fixture.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

constexpr size_t kRecord = BoxRecord::kSize;
constexpr int kBoxes = 10;
const char kDiskFull[] = " * ERROR 61 ";

// Ten closed boxes; box k has the combination 1234. The file is larger
// than anything else the call writes, so the limit hits only BOX.DAT.
std::string TenBoxes() {
  std::string bytes;
  for (int k = 1; k <= kBoxes; ++k) {
    bytes += ClosedBox("Owner " + std::to_string(k), "1234").ToBytes();
  }
  return bytes;
}

// Runs the call on a disk where no file may grow past `limit` bytes;
// returns the door's status.
int RunWithFileSizeLimit(TestCall& call, off_t limit) {
  call.fake.files.LimitFileSize(limit);
  return call.Run();
}

TEST(FullDiskTest, RentLeavesBoxFileAsItWas) {
  for (size_t over : {1u, 10u, 174u}) {
    TestCall call;
    call.dir.Write("BOX.DAT", TenBoxes());
    call.Type("S\rO\rmy item\r1\r2\r3\r4\r\rQ\rQ\r");
    int status = RunWithFileSizeLimit(call, kBoxes * kRecord + over);
    EXPECT_EQ(status, 0) << over << ": status " << status;
    EXPECT_EQ(call.dir.Read("BOX.DAT"), TenBoxes()) << over;
    EXPECT_NE(call.dir.Read("door.err").find(kDiskFull), std::string::npos)
        << over;
  }
}

TEST(FullDiskTest, CrackLeavesTheRecordAsItWas) {
  // The limit lies inside the last record, the one being cracked.
  for (size_t into : {1u, 100u}) {
    TestCall call;
    call.dir.Write("BOX.DAT", TenBoxes());
    call.Type("S\rC\r10\r1;2;3;4\r\rQ\rQ\r");
    int status = RunWithFileSizeLimit(call, (kBoxes - 1) * kRecord + into);
    EXPECT_EQ(status, 0) << into << ": status " << status;
    EXPECT_EQ(call.dir.Read("BOX.DAT"), TenBoxes()) << into;
    EXPECT_NE(call.dir.Read("door.err").find(kDiskFull), std::string::npos)
        << into;
    EXPECT_EQ(call.dir.Read("news.txt"), "") << into;
  }
}

// The news entries a crack of box 1 appends, from a call on a roomy disk.
struct Entries {
  std::string plain;
  std::string ansi;
};

const char kCrackBoxOne[] = "S\rC\r1\r1;2;3;4\r\rQ\rQ\r";

Entries CrackEntries() {
  TestCall call;
  call.dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
  call.Type(kCrackBoxOne);
  call.Run();
  return {call.dir.Read("news.txt"), call.dir.Read("news.ans")};
}

TEST(FullDiskTest, NewsFilesHoldOnlyWholeEntries) {
  const Entries entry = CrackEntries();
  ASSERT_FALSE(entry.plain.empty());
  ASSERT_FALSE(entry.ansi.empty());
  struct Case {
    const char* full;  // the news file that fills up
    const char* other;
    size_t entrySize;
    size_t otherEntrySize;
  } cases[] = {
      {"news.txt", "news.ans", entry.plain.size(), entry.ansi.size()},
      {"news.ans", "news.txt", entry.ansi.size(), entry.plain.size()},
  };
  for (const Case& c : cases) {
    TestCall call;
    call.dir.Write("BOX.DAT", ClosedBox("Alice", "1234").ToBytes());
    // Two old entries; the third gets a few bytes in before the disk is full.
    std::string old = std::string(2 * c.entrySize, 'x');
    call.dir.Write(c.full, old);
    call.Type(kCrackBoxOne);
    int status = RunWithFileSizeLimit(call, old.size() + 7);
    EXPECT_EQ(status, 0) << c.full << ": status " << status;
    EXPECT_EQ(call.dir.Read(c.full).size(), old.size()) << c.full;
    EXPECT_EQ(call.dir.Read(c.other).size() % c.otherEntrySize, 0u) << c.full;
    EXPECT_NE(call.dir.Read("door.err").find(kDiskFull), std::string::npos)
        << c.full;
    // The crack itself was written whole before the news.
    std::string box = call.dir.Read("BOX.DAT");
    ASSERT_EQ(box.size(), kRecord) << c.full;
    EXPECT_EQ(box.back(), 'Y') << c.full;
  }
}

}  // namespace
}  // namespace tresk::testing
