/*
 * Turns one pending record write into a checksummed byte string and back, and decides whether a
 * leftover entry may still be replayed. BoxFile stores the result of JournalEntry before it
 * touches the record; recovery passes the bytes to ParseJournal and then asks JournalStillApplies.
 * Nothing here does file I/O, and the two directions must agree on every offset.
 */
#include "formats/box_journal.h"

#include <algorithm>
#include <cstdint>

namespace tresk {

namespace {

constexpr std::string_view kMark = "TRESKJN2";
// The older form: mark, offset, record, checksum.
constexpr std::string_view kOldMark = "TRESKJNL";
constexpr size_t kOldSize = 8 + 8 + BoxRecord::kSize + 8;
constexpr size_t kRecord = BoxRecord::kSize;

uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  // Taken as unsigned so that bytes from 0x80 up are not sign-extended into the hash.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

void PutNumber(std::string& out, uint64_t value) {
  // Low byte first on any host: 175 is stored as AF followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}

uint64_t GetNumber(std::string_view in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(in[i]);
  }
  return value;
}

// The entry must have at least 8 bytes or the subtraction wraps; ParseJournal tests the exact size
// first.
bool ChecksumHolds(std::string_view entry) {
  std::string_view body = entry.substr(0, entry.size() - 8);
  return GetNumber(entry.substr(entry.size() - 8)) == Checksum(body);
}

}  // namespace

// Needs write.record to be exactly 175 bytes, since it is not fitted here. That puts the record at
// 32, the old bytes at 207 and the checksum at 382, 390 bytes in all.
std::string JournalEntry(const JournalWrite& write) {
  std::string entry(kMark);
  PutNumber(entry, static_cast<uint64_t>(write.offset));
  PutNumber(entry, static_cast<uint64_t>(write.oldLength));
  std::string before = write.before.substr(0, kRecord);
  // Keeps the real count, because the zero padding below can't be told from data.
  PutNumber(entry, before.size());
  entry += write.record;
  entry += before;
  entry.append(kRecord - before.size(), '\0');
  PutNumber(entry, Checksum(entry));
  return entry;
}

std::optional<JournalWrite> ParseJournal(std::string_view entry) {
  JournalWrite write;
  if (entry.size() == kOldSize &&
      entry.substr(0, kOldMark.size()) == kOldMark) {
    if (!ChecksumHolds(entry)) return std::nullopt;
    write.offset = static_cast<off_t>(GetNumber(entry.substr(8, 8)));
    write.record = std::string(entry.substr(16, kRecord));
    return write;
  }
  if (entry.size() != kJournalSize || entry.substr(0, kMark.size()) != kMark ||
      !ChecksumHolds(entry)) {
    return std::nullopt;
  }
  write.offset = static_cast<off_t>(GetNumber(entry.substr(8, 8)));
  write.oldLength = static_cast<off_t>(GetNumber(entry.substr(16, 8)));
  uint64_t beforeSize = GetNumber(entry.substr(24, 8));
  if (beforeSize > kRecord) return std::nullopt;
  write.record = std::string(entry.substr(32, kRecord));
  write.before = std::string(entry.substr(32 + kRecord, beforeSize));
  return write;
}

bool JournalStillApplies(const JournalWrite& write, off_t length,
                         std::string_view now) {
  const off_t offset = write.offset;
  if (offset < 0 || offset % static_cast<off_t>(kRecord) != 0) return false;
  // With no old length or bytes to compare, only the position can be checked.
  if (write.oldLength < 0) return offset <= length;  // the older form
  const off_t end = offset + static_cast<off_t>(kRecord);
  if (write.oldLength < offset) return false;
  // A rewrite leaves the length alone; an append moves it towards `end`.
  // Any other length means a later write (or another file) is there.
  if (write.oldLength >= end ? length != write.oldLength
                             : length < write.oldLength || length > end) {
    return false;
  }
  // Not negative, as the checks above give length >= oldLength >= offset.
  size_t present = static_cast<size_t>(std::min(length, end) - offset);
  if (now.size() != present) return false;
  for (size_t i = 0; i < present; ++i) {
    bool isNew = now[i] == write.record[i];
    bool isOld = i < write.before.size() && now[i] == write.before[i];
    if (!isNew && !isOld) return false;
  }
  return true;
}

}  // namespace tresk
