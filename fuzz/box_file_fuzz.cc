// BOX.DAT as another node, the utility, a crash or a full disk may have
// left it: any length, any bytes. Every operation runs on it, and the fast
// owner search is checked against the plain one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/box_file.h"
#include "formats/box_record.h"
#include "formats/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"

namespace {

using tresk::BoxFile;
using tresk::BoxRecord;
using tresk::fuzz::Check;

constexpr long kRecord = static_cast<long>(BoxRecord::kSize);

// The first box that OwnedBy names `name`, by the plain record compare.
std::optional<long> PlainOwnedBox(const BoxFile& file, const std::string& name) {
  std::optional<long> found;
  file.ForEachBox(1, [&](long n, const BoxRecord& box) {
    if (!tresk::OwnedBy(box, name)) return true;
    found = n;
    return false;
  });
  return found;
}

void CheckReading(const BoxFile& file, std::string_view bytes) {
  long count = file.boxCount();
  Check(count == static_cast<long>(bytes.size()) / kRecord,
        "boxCount is the whole records");
  long visited = 0;
  file.ForEachBox(1, [&](long n, const BoxRecord& box) {
    ++visited;
    Check(n == visited, "boxes are visited in order");
    std::string_view record = bytes.substr((n - 1) * kRecord, kRecord);
    Check(box.ToBytes() == record, "a record reads back as its bytes");
    Check(file.readBox(n).ToBytes() == record, "readBox reads the record");
    return true;
  });
  Check(visited == count, "ForEachBox visits every box");
  for (long n : {0L, -1L, count + 1}) {
    try {
      file.readBox(n);
      Check(false, "readBox outside the file throws");
    } catch (const tresk::DosError&) {
    }
  }
  if (count == 0) return;
  // Names from the file itself: the owner of the last box as stored, and
  // in lower case, and a name that is blanks only.
  std::string owner(bytes.substr((count - 1) * kRecord, BoxRecord::kOwnerWidth));
  std::string lower = owner;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const std::string& name : {owner, lower, std::string("  ")}) {
    Check(file.FindOwnedBox(name) == PlainOwnedBox(file, name),
          "FindOwnedBox agrees with OwnedBy");
  }
  Check(file.FindOwnedBox(owner).has_value(), "the last owner is found");
}

void CheckWriting(const BoxFile& file, std::string_view bytes) {
  long count = static_cast<long>(bytes.size()) / kRecord;
  if (count > 0) {
    BoxRecord first = file.readBox(1);
    bool cracked = file.CrackBox(1, [](const BoxRecord& box) {
      return tresk::CrackedBox(box, "Fuzz Cracker", "Nowhere");
    });
    Check(cracked == !first.IsOpened(), "only a closed box is cracked");
    Check(file.readBox(1).IsOpened(), "box 1 is open after a crack");
    Check(!file.CrackBox(1, [](const BoxRecord& box) { return box; }),
          "an open box is not cracked again");
  }
  BoxRecord rented = tresk::RentedBox("Fuzz Renter", "Here", "an item", "1234");
  long number = file.AppendBox(rented);
  Check(number == count + 1, "a new box follows the whole records");
  Check(file.boxCount() == count + 1, "the count grows by one");
  Check(file.readBox(number).ToBytes() == rented.ToBytes(), "the new box reads back");
  file.writeBox(number, tresk::DeletedBox());
  Check(file.readBox(number).ToBytes() == tresk::DeletedBox().ToBytes(),
        "a rewritten box reads back");
  Check(file.FindOwnedBox("fuzz renter") == PlainOwnedBox(file, "fuzz renter"),
        "FindOwnedBox agrees after the writes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& scratch = tresk::fuzz::Scratch();
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  BoxFile file(tresk::PosixFileSystem(), scratch.Write("BOX.DAT", bytes));
  Check(file.exists(), "the file exists");
  CheckReading(file, bytes);
  CheckWriting(file, bytes);
  return 0;
}
