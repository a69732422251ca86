#ifndef TRESK_FORMATS_BOX_JOURNAL_H_
#define TRESK_FORMATS_BOX_JOURNAL_H_

// The journal beside BOX.DAT. Every record write goes there first: the
// kernel may stop a write that straddles two pages when the process is
// killed, and a journal that outlives its write lets the next user of the
// file finish it. It holds a mark, the record's offset, the record and a
// checksum, and is removed once the record is in place.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "formats/box_record.h"

namespace tresk {

inline constexpr size_t kJournalSize = 8 + 8 + BoxRecord::kSize + 8;

// Where the journal of the box file at `path` lives.
inline std::string JournalPath(const std::string& path) { return path + ".jnl"; }

// The journal's bytes for writing `record` at `offset`.
std::string JournalEntry(off_t offset, std::string_view record);

// The offset and record of a whole journal, or nothing for a torn one.
std::optional<std::pair<off_t, std::string>> ParseJournal(
    std::string_view entry);

}  // namespace tresk

#endif  // TRESK_FORMATS_BOX_JOURNAL_H_
