#include "formats/text_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

std::string ReadTextFile(FileSystem& files, const std::string& path,
                         size_t maxLines) {
  std::unique_ptr<File> file;
  if (int error = files.Open(path, kRead, file)) {
    ThrowFileError(files, error, path);
  }
  FileInfo info;
  bool known = file->Stat(info) == 0;
  if (known && info.directory) ThrowErrno(EISDIR, path);
  // A regular file is read as far as its size when opened: a small one in
  // one read of its own size. Anything else, until a read brings nothing.
  bool sized = known && info.regular;

  constexpr size_t kChunk = 65536;
  // A line keeps its first kMaxTextLine bytes and a CR that may end it.
  constexpr size_t kKept = kMaxTextLine + 1;
  std::string text;
  std::string chunk;
  uint64_t offset = 0;
  size_t lines = 0;
  size_t lineLength = 0;
  while (lines < maxLines) {
    size_t want = kChunk;
    if (sized) {
      if (offset >= info.size) break;
      want = static_cast<size_t>(std::min<uint64_t>(kChunk, info.size - offset));
    }
    if (int error = file->ReadAt(offset, want, chunk)) ThrowErrno(error, path);
    if (chunk.empty()) break;
    offset += chunk.size();
    for (size_t pos = 0; pos < chunk.size() && lines < maxLines;) {
      size_t end = chunk.find_first_of("\n\x1a", pos);
      size_t stop = end == std::string::npos ? chunk.size() : end;
      size_t take = std::min(stop - pos, kKept - std::min(lineLength, kKept));
      text.append(chunk, pos, take);
      lineLength += stop - pos;
      if (end == std::string::npos) break;
      pos = end + 1;
      if (chunk[end] == '\x1a') {
        // A Ctrl-Z that a line keeps ends the text; one past the cut is
        // dropped with the rest of the line.
        if (lineLength < kMaxTextLine) {
          text += '\x1a';
          return text;
        }
        ++lineLength;
        continue;
      }
      text += '\n';
      ++lines;
      lineLength = 0;
    }
  }
  return text;
}

std::vector<std::string> ReadTextLines(FileSystem& files,
                                       const std::string& path) {
  std::string bytes = ReadTextFile(files, path);
  return DosTextLines(bytes);
}

}  // namespace tresk
