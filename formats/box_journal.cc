#include "formats/box_journal.h"

#include <cstdint>

namespace tresk {

namespace {

constexpr std::string_view kMark = "TRESKJNL";

uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

void PutNumber(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}

uint64_t GetNumber(std::string_view in) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(in[i]);
  }
  return value;
}

}  // namespace

std::string JournalEntry(off_t offset, std::string_view record) {
  std::string entry(kMark);
  PutNumber(entry, static_cast<uint64_t>(offset));
  entry += record;
  PutNumber(entry, Checksum(entry));
  return entry;
}

std::optional<std::pair<off_t, std::string>> ParseJournal(
    std::string_view entry) {
  if (entry.size() != kJournalSize || entry.substr(0, kMark.size()) != kMark) {
    return std::nullopt;
  }
  std::string_view body = entry.substr(0, kJournalSize - 8);
  if (GetNumber(entry.substr(kJournalSize - 8)) != Checksum(body)) {
    return std::nullopt;
  }
  return std::make_pair(static_cast<off_t>(GetNumber(entry.substr(8, 8))),
                        std::string(entry.substr(16, BoxRecord::kSize)));
}

}  // namespace tresk
