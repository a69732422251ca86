#ifndef TRESK_FORMATS_TEXT_FILE_H_
#define TRESK_FORMATS_TEXT_FILE_H_

// Reading a DOS text file: the bytes come off the disk in one step, and a
// parser reads them (formats/dos_text.h) in another.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "formats/dos_text.h"
#include "platform/file_system.h"

namespace tresk {

inline constexpr size_t kEveryLine = std::numeric_limits<size_t>::max();
// A text that has no size to end it (a device such as /dev/zero) is read
// no further than this.
inline constexpr size_t kMaxUnsizedText = 1 << 20;

// The bytes of the text file at `path`, line ends and all, as far as a
// parser can need them: each line cut after kMaxTextLine bytes (its end
// kept), nothing after the first `maxLines` lines or after a Ctrl-Z. So a
// 10 MB line costs no 10 MB. A file another node may have replaced while
// it was read (gone or stale under the open file, or ending before the
// size its open saw) is opened and read again, a few times, before that
// fails the read. Throws DosError (53 missing, 76 no such directory, 70
// unreadable, 75 a directory, 68 a FIFO or a socket).
std::string ReadTextFile(FileSystem& files, const std::string& path,
                         size_t maxLines = kEveryLine);

// A text file's lines, read in one step and given one by one.
class TextReader {
 public:
  // Throws DosError as ReadTextFile does.
  TextReader(FileSystem& files, const std::string& path)
      : bytes_(ReadTextFile(files, path)), text_(bytes_, path) {}
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // The next line without its end; false at the end of the file.
  bool Next(std::string& line) { return text_.Next(line); }
  // The next line; throws DosError 62 at the end of the file.
  std::string Required() { return text_.Required(); }

 private:
  std::string bytes_;
  DosText text_;
};

// Every line of a text file.
std::vector<std::string> ReadTextLines(FileSystem& files,
                                       const std::string& path);

}  // namespace tresk

#endif  // TRESK_FORMATS_TEXT_FILE_H_
