#ifndef TRESK_FORMATS_BOX_JOURNAL_H_
#define TRESK_FORMATS_BOX_JOURNAL_H_

// The journal beside BOX.DAT. Every record write goes there first: the
// kernel may stop a write that straddles two pages when the process is
// killed, and a journal that outlives its write lets the next user of the
// file finish it. It lies beside the real file, not beside a link to it,
// so every node and the utility find it. It holds a mark, the record's
// offset, the file's length and the record's bytes before the write, the
// record and a checksum, and is removed once the record is in place.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "formats/box_record.h"

namespace tresk {

struct JournalWrite {
  off_t offset = 0;
  // The file's length before the write; -1 for a journal of the older
  // form, which did not keep it.
  off_t oldLength = -1;
  std::string before;  // the bytes at `offset` before the write, up to 175
  std::string record;  // 175 bytes
};

inline constexpr size_t kJournalSize = 8 + 3 * 8 + 2 * BoxRecord::kSize + 8;

// Where the journal of the box file at `realPath` (every link resolved)
// lives.
inline std::string JournalPath(const std::string& realPath) {
  return realPath + ".jnl";
}

// The journal's bytes for `write`.
std::string JournalEntry(const JournalWrite& write);

// The write of a whole journal, or nothing for a torn one.
std::optional<JournalWrite> ParseJournal(std::string_view entry);

// True when replaying `write` onto the file as it stands, `length` bytes
// long with `now` at the record's offset (up to 175 bytes), finishes that
// write and cannot overwrite anything written after it: the file is as the
// write left it when it stopped, every byte old or new.
bool JournalStillApplies(const JournalWrite& write, off_t length,
                         std::string_view now);

}  // namespace tresk

#endif  // TRESK_FORMATS_BOX_JOURNAL_H_
