#include "formats/box_record.h"

#include "formats/text.h"

namespace tresk {

BoxRecord BoxRecord::FromBytes(std::string_view bytes) {
  BoxRecord box;
  size_t at = 0;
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
  box.opened = 'Y';
  return box;
}

bool OwnedBy(const BoxRecord& box, std::string_view callerName) {
  return UpperCase(Trim(box.owner)) == UpperCase(Trim(callerName));
}

}  // namespace tresk
