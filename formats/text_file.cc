#include "formats/text_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace tresk {

namespace {

// How many times a text file is opened and read before a fault that a
// replace by another node explains (the file gone or stale under an open
// descriptor, or cut short) fails the read.
constexpr int kReadAttempts = 4;

bool ReplacedUnderUs(int error) { return error == ENOENT || error == ESTALE; }

// One open and read of the text file at `path`. `error` is the errno of an
// open (`opening`) or a read that a replace explains; `cutShort` that the
// file ended before the size its open saw. Throws DosError for the rest.
struct TextRead {
  std::string text;
  int error = 0;
  bool opening = false;
  bool cutShort = false;
};

TextRead ReadTextOnce(FileSystem& files, const std::string& path,
                      size_t maxLines) {
  TextRead read;
  std::unique_ptr<File> file;
  if (int error = files.Open(path, kRead, file)) {
    if (!ReplacedUnderUs(error)) ThrowFileError(files, error, path);
    read.error = error;
    read.opening = true;
    return read;
  }
  FileInfo info;
  bool known = file->Stat(info) == 0;
  if (known && info.directory) ThrowErrno(EISDIR, path);
  // A regular file is read as far as its size when opened: a small one in
  // one read of its own size. Anything else (a device), until a read
  // brings nothing or kMaxUnsizedText bytes have come.
  bool sized = known && info.regular;

  constexpr size_t kChunk = 65536;
  // A line keeps its first kMaxTextLine bytes and a CR that may end it.
  constexpr size_t kKept = kMaxTextLine + 1;
  std::string& text = read.text;
  std::string chunk;
  uint64_t offset = 0;
  size_t lines = 0;
  size_t lineLength = 0;
  while (lines < maxLines) {
    uint64_t end = sized ? info.size : kMaxUnsizedText;
    if (offset >= end) break;
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, end - offset));
    if (int error = file->ReadAt(offset, want, chunk)) {
      if (!ReplacedUnderUs(error)) ThrowErrno(error, path);
      read.error = error;
      return read;
    }
    if (chunk.empty()) {
      read.cutShort = sized;
      break;
    }
    offset += chunk.size();
    for (size_t pos = 0; pos < chunk.size() && lines < maxLines;) {
      size_t stop = chunk.find_first_of("\n\x1a", pos);
      size_t lineEnd = stop == std::string::npos ? chunk.size() : stop;
      size_t take =
          std::min(lineEnd - pos, kKept - std::min(lineLength, kKept));
      text.append(chunk, pos, take);
      lineLength += lineEnd - pos;
      if (stop == std::string::npos) break;
      pos = stop + 1;
      if (chunk[stop] == '\x1a') {
        // A Ctrl-Z that a line keeps ends the text; one past the cut is
        // dropped with the rest of the line.
        if (lineLength < kMaxTextLine) {
          text += '\x1a';
          return read;
        }
        ++lineLength;
        continue;
      }
      text += '\n';
      ++lines;
      lineLength = 0;
    }
  }
  return read;
}

}  // namespace

std::string ReadTextFile(FileSystem& files, const std::string& path,
                         size_t maxLines) {
  for (int attempt = 1;; ++attempt) {
    TextRead read = ReadTextOnce(files, path, maxLines);
    if (read.error == 0 && (!read.cutShort || attempt == kReadAttempts)) {
      return read.text;
    }
    if (read.error != 0 && attempt == kReadAttempts) {
      if (read.opening) ThrowFileError(files, read.error, path);
      ThrowErrno(read.error, path);
    }
  }
}

std::vector<std::string> ReadTextLines(FileSystem& files,
                                       const std::string& path) {
  std::string bytes = ReadTextFile(files, path);
  return DosTextLines(bytes);
}

}  // namespace tresk
