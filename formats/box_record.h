#ifndef TRESK_FORMATS_BOX_RECORD_H_
#define TRESK_FORMATS_BOX_RECORD_H_

// One safety deposit box: a 175-byte record of BOX.DAT.

#include <optional>
#include <string>
#include <string_view>

namespace tresk {

struct BoxRecord {
  static constexpr size_t kSize = 175;
  static constexpr size_t kOwnerWidth = 60;
  static constexpr size_t kCallingFromWidth = 50;
  static constexpr size_t kContentsWidth = 60;
  static constexpr size_t kCombinationWidth = 4;

  // Each field holds exactly its width in bytes, filling blanks included.
  std::string owner = std::string(kOwnerWidth, ' ');
  std::string callingFrom = std::string(kCallingFromWidth, ' ');
  std::string contents = std::string(kContentsWidth, ' ');
  std::string combination = std::string(kCombinationWidth, ' ');
  char opened = 'N';

  bool IsOpened() const { return opened == 'Y'; }

  // The box in the first kSize bytes of `bytes`. Throws DosError 62
  // (input past end), naming `name`, when there are fewer.
  static BoxRecord FromBytes(std::string_view bytes,
                             std::string_view name = "BOX.DAT");
  std::string ToBytes() const;
};

// A block of BOX.DAT's bytes, read at a record's start: the number of whole
// records in it (the bytes of an incomplete last one do not count), and
// the bytes of record i (0-based) of them.
size_t WholeRecords(std::string_view block);
std::string_view RecordBytes(std::string_view block, size_t i);

// The first record of `block` whose owner field names `upperName`
// (already trimmed and upper-cased), as an index into the block: OwnedBy on
// the bytes, without building a BoxRecord, so that checking a whole file of
// boxes makes no allocation.
std::optional<size_t> FirstOwnedRecord(std::string_view block,
                                       std::string_view upperName);

// The rented form: name and location untrimmed, the item trimmed, each cut
// or filled to its field.
BoxRecord RentedBox(std::string_view owner, std::string_view callingFrom,
                    std::string_view item, std::string_view digits);
// The cracked form of `box`, cracked by a caller of that name and location.
BoxRecord CrackedBox(const BoxRecord& box, std::string_view crackerName,
                     std::string_view crackerLocation);
// The deleted form.
BoxRecord DeletedBox();

// True when `owner` (a field) names `callerName`: both trimmed, case ignored.
bool OwnedBy(const BoxRecord& box, std::string_view callerName);

}  // namespace tresk

#endif  // TRESK_FORMATS_BOX_RECORD_H_
