/*
 * Converts box records between their 175 bytes and BoxRecord, builds the rented, cracked and
 * deleted forms, and tests who owns a box. FromBytes and ToBytes share one field order, so a
 * change to either must be made in both. Ownership can be tested on a built record or, for scans
 * of large blocks, directly on the raw bytes.
 */
#include "formats/box_record.h"

#include "formats/text.h"
#include "platform/dos_error.h"

namespace tresk {

namespace {

// Changes just a to z, whatever the locale; other bytes pass through as they are.
char UpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the record's side is upper-cased here, so a lower-case letter in upperName can never match.
bool RecordOwnedBy(std::string_view record, std::string_view upperName) {
  std::string_view owner = record.substr(0, BoxRecord::kOwnerWidth);
  size_t begin = owner.find_first_not_of(' ');
  // An all-blank owner matches just an empty name; returning here also keeps npos out of substr.
  if (begin == std::string_view::npos) return upperName.empty();
  owner = owner.substr(begin, owner.find_last_not_of(' ') - begin + 1);
  if (owner.size() != upperName.size()) return false;
  for (size_t i = 0; i < owner.size(); ++i) {
    if (UpperByte(owner[i]) != upperName[i]) return false;
  }
  return true;
}

}  // namespace

BoxRecord BoxRecord::FromBytes(std::string_view bytes, std::string_view name) {
  if (bytes.size() < kSize) {
    throw DosError{dos::kInputPastEnd, std::string(name) + ": input past end"};
  }
  BoxRecord box;
  size_t at = 0;
  // Each call moves `at` on, so the order of the calls sets the offsets: 0, 60, 110 and 170, which
  // leaves `at` on the opened byte at 174.
  auto take = [&](size_t width) {
    std::string field(bytes.substr(at, width));
    at += width;
    return field;
  };
  box.owner = take(kOwnerWidth);
  box.callingFrom = take(kCallingFromWidth);
  box.contents = take(kContentsWidth);
  box.combination = take(kCombinationWidth);
  box.opened = bytes[at];
  return box;
}

std::string BoxRecord::ToBytes() const {
  // Fields are fitted again so that a record always fills exactly its
  // 175 bytes, whatever a caller stored in them.
  std::string bytes;
  bytes.reserve(kSize);
  bytes += FitText(owner, kOwnerWidth);
  bytes += FitText(callingFrom, kCallingFromWidth);
  bytes += FitText(contents, kContentsWidth);
  bytes += FitText(combination, kCombinationWidth);
  bytes += opened;
  return bytes;
}

BoxRecord RentedBox(std::string_view owner, std::string_view callingFrom,
                    std::string_view item, std::string_view digits) {
  BoxRecord box;
  box.owner = FitText(owner, BoxRecord::kOwnerWidth);
  box.callingFrom = FitText(callingFrom, BoxRecord::kCallingFromWidth);
  box.contents = FitText(Trim(item), BoxRecord::kContentsWidth);
  box.combination = FitText(digits, BoxRecord::kCombinationWidth);
  box.opened = 'N';
  return box;
}

// The combination is carried over by the copy. Ann cracking Bob's box gives the owner "Ann Cracked
// Bob SD Box!"; the fixed words take 17 of the 60 bytes, leaving 43 for both names.
BoxRecord CrackedBox(const BoxRecord& box, std::string_view crackerName,
                     std::string_view crackerLocation) {
  BoxRecord cracked = box;
  cracked.owner =
      FitText(Trim(crackerName) + " Cracked " + Trim(box.owner) + " SD Box!",
              BoxRecord::kOwnerWidth);
  cracked.callingFrom =
      FitText(Trim(crackerLocation), BoxRecord::kCallingFromWidth);
  cracked.contents = FitText(Trim(box.contents), BoxRecord::kContentsWidth);
  cracked.opened = 'Y';
  return cracked;
}

BoxRecord DeletedBox() {
  BoxRecord box;
  box.owner = FitText("Deleted", BoxRecord::kOwnerWidth);
  box.callingFrom = FitText("----------", BoxRecord::kCallingFromWidth);
  box.contents = FitText("----------", BoxRecord::kContentsWidth);
  box.combination = "----";
  // Counts as opened, so CrackBox refuses the record.
  box.opened = 'Y';
  return box;
}

// Division drops a partial tail: 400 bytes hold 2 records, and 50 bytes are ignored. BoxFile takes
// a count below its block size as the end of the file.
size_t WholeRecords(std::string_view block) {
  return block.size() / BoxRecord::kSize;
}

// REQUIRES: i < WholeRecords(block); past that the view is short, or substr throws.
std::string_view RecordBytes(std::string_view block, size_t i) {
  return block.substr(i * BoxRecord::kSize, BoxRecord::kSize);
}

// The index counts from 0 within the block, so FindOwned adds it to the number of the block's
// first box.
std::optional<size_t> FirstOwnedRecord(std::string_view block,
                                       std::string_view upperName) {
  for (size_t i = 0; i < WholeRecords(block); ++i) {
    if (RecordOwnedBy(RecordBytes(block, i), upperName)) return i;
  }
  return std::nullopt;
}

bool OwnedBy(const BoxRecord& box, std::string_view callerName) {
  return UpperCase(Trim(box.owner)) == UpperCase(Trim(callerName));
}

}  // namespace tresk
