// BOX.DAT as another node, the utility, a crash or a full disk may have
// left it: any length, any bytes, read as a block. Every whole record
// parses back to its bytes, a short one is a failure, and the fast owner
// search agrees with the plain one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/box_record.h"
#include "formats/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_error.h"

namespace {

using tresk::BoxRecord;
using tresk::fuzz::Check;

// The first record that OwnedBy names `name`, by the plain record compare.
std::optional<size_t> PlainOwnedRecord(std::string_view block,
                                       const std::string& name) {
  for (size_t i = 0; i < tresk::WholeRecords(block); ++i) {
    if (tresk::OwnedBy(BoxRecord::FromBytes(tresk::RecordBytes(block, i)),
                       name)) {
      return i;
    }
  }
  return std::nullopt;
}

void CheckOwners(std::string_view block, const std::string& name) {
  Check(tresk::FirstOwnedRecord(block, tresk::UpperCase(tresk::Trim(name))) ==
            PlainOwnedRecord(block, name),
        "FirstOwnedRecord agrees with OwnedBy");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view block = tresk::fuzz::Bytes(data, size);
  size_t count = tresk::WholeRecords(block);
  Check(count == size / BoxRecord::kSize, "only whole records count");
  for (size_t i = 0; i < count; ++i) {
    std::string_view record = tresk::RecordBytes(block, i);
    BoxRecord box = BoxRecord::FromBytes(record);
    Check(box.ToBytes() == record, "a record reads back as its bytes");
    Check(box.IsOpened() == (record.back() == 'Y'), "opened is exactly Y");
  }
  try {
    BoxRecord::FromBytes(block.substr(count * BoxRecord::kSize));
    Check(false, "an incomplete record is a failure");
  } catch (const tresk::DosError& error) {
    Check(error.number == tresk::dos::kInputPastEnd, "a short record is 62");
  }
  CheckOwners(block, "  ");
  if (count == 0) return 0;
  // Names from the block itself: the owner of the last box as stored, and
  // in lower case.
  std::string owner(
      tresk::RecordBytes(block, count - 1).substr(0, BoxRecord::kOwnerWidth));
  std::string lower = owner;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  CheckOwners(block, owner);
  CheckOwners(block, lower);
  Check(tresk::FirstOwnedRecord(block, tresk::UpperCase(tresk::Trim(owner)))
            .has_value(),
        "the last owner is found");
  return 0;
}
