/*
 * Turns screens, keys, status fields and texts into framed messages and reads them back from a
 * byte stream. Encoders build a payload and pass it to Encode, which adds the header. On the
 * receiving end, Feed gathers bytes and checks the header at the front, and Next cuts out one
 * message and runs PayloadValid on it. The payload readers, such as KeyOf, ApplyScreen and
 * StatusOf, index without checking sizes, so they may be given only messages that passed that
 * validation. A reader that has failed stays failed.
 */
#include "watch/protocol.h"

#include <algorithm>
#include <cstring>

namespace tresk::watch {

namespace {

constexpr size_t kCells = Screen::kRows * Screen::kColumns;
// Two bytes a cell, character then attribute, and three for the cursor: row, column, visible.
constexpr size_t kPictureSize = kCells * 2 + 3;
constexpr size_t kHelloSize = sizeof kMagic + 2;
constexpr size_t kMaxText = 200;
// The longest field whose length still fits the single byte written before it.
constexpr size_t kMaxField = 255;

void PutCursor(std::string& out, const Frame& frame) {
  out += static_cast<char>(frame.row);
  out += static_cast<char>(frame.column);
  out += static_cast<char>(frame.cursorVisible ? 1 : 0);
}

// Needs at least three bytes in `p`; PayloadValid checks the size before calling. Row and column
// count from 1.
bool CursorValid(std::string_view p) {
  auto row = static_cast<unsigned char>(p[0]);
  auto column = static_cast<unsigned char>(p[1]);
  auto visible = static_cast<unsigned char>(p[2]);
  return row >= 1 && row <= Screen::kRows && column >= 1 &&
         column <= Screen::kColumns && visible <= 1;
}

void ReadCursor(std::string_view p, Frame& frame) {
  frame.row = static_cast<unsigned char>(p[0]);
  frame.column = static_cast<unsigned char>(p[1]);
  frame.cursorVisible = p[2] == 1;
}

bool Printable(std::string_view text) {
  return !text.empty() && text.size() <= kMaxText &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return static_cast<unsigned char>(c) >= 32;
         });
}

// Runs of a diff: row, column, count, then count cells, each within a row.
bool RunsValid(std::string_view runs) {
  while (!runs.empty()) {
    if (runs.size() < 3) return false;
    auto row = static_cast<unsigned char>(runs[0]);
    auto column = static_cast<unsigned char>(runs[1]);
    auto count = static_cast<unsigned char>(runs[2]);
    // The bytes are widened to int before the sum, so it cannot wrap. A run at column 5 with count
    // 3 ends at column 7, which must still be on the row. ApplyScreen relies on this check to stay
    // inside the frame.
    if (row < 1 || row > Screen::kRows || column < 1 || count < 1 ||
        column + count - 1 > Screen::kColumns) {
      return false;
    }
    size_t size = 3 + size_t{count} * 2;
    if (runs.size() < size) return false;
    runs.remove_prefix(size);
  }
  return true;
}

bool StatusValid(std::string_view p) {
  for (int i = 0; i < kStatusFields; ++i) {
    // An empty field still takes its zero length byte, so running out of bytes here means a field
    // is missing.
    if (p.empty()) return false;
    size_t length = static_cast<unsigned char>(p[0]);
    if (p.size() < 1 + length) return false;
    p.remove_prefix(1 + length);
  }
  // Bytes left over after the last field make the payload invalid too.
  return p.empty();
}

// A byte from the wire may match no enumerator; it lands in the default case and is refused.
bool DoorMay(Type type) {
  switch (type) {
    case Type::kHello:
    case Type::kKey:
    case Type::kShellDone:
    case Type::kDetach:
      return true;
    default:
      return false;
  }
}

bool WatcherMay(Type type) {
  switch (type) {
    case Type::kHello:
    case Type::kRefused:
    case Type::kPicture:
    case Type::kDiff:
    case Type::kStatus:
    case Type::kShellStart:
    case Type::kCallEnded:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out += static_cast<char>(type);
  out += '\0';
  // A payload of 300 bytes is written as 44, then 1 (44 + 1 * 256). Callers keep payloads within
  // kMaxPayload, since HeaderValid refuses a longer length.
  out += static_cast<char>(payload.size() & 0xFF);
  out += static_cast<char>(payload.size() >> 8);
  out += payload;
  return out;
}

std::string EncodeHello(Mode mode) {
  std::string payload(kMagic, sizeof kMagic);
  payload += static_cast<char>(kVersion);
  payload += static_cast<char>(mode);
  return Encode(Type::kHello, payload);
}

std::string EncodeKey(Key key) {
  char payload[2] = {static_cast<char>(key.ch), static_cast<char>(key.scan)};
  return Encode(Type::kKey, std::string_view(payload, 2));
}

std::string EncodePicture(const Frame& frame) {
  std::string payload;
  payload.reserve(kPictureSize);
  for (const auto& row : frame.cells) {
    for (const Cell& cell : row) {
      payload += static_cast<char>(cell.ch);
      payload += static_cast<char>(cell.attr);
    }
  }
  PutCursor(payload, frame);
  return Encode(Type::kPicture, payload);
}

// Starts with the cursor even when no cell differs, so a mere cursor move gives a valid diff of
// three bytes. Each stretch of differing cells in a row becomes one run, and a run never crosses
// into the next row.
std::string EncodeChanges(const Frame& last, const Frame& next) {
  std::string payload;
  PutCursor(payload, next);
  for (int r = 0; r < Screen::kRows; ++r) {
    int c = 0;
    while (c < Screen::kColumns) {
      if (last.cells[r][c] == next.cells[r][c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < Screen::kColumns &&
             last.cells[r][end] != next.cells[r][end]) {
        ++end;
      }
      // With cells 4 to 6 of row index 1 changed, c is 4 and end is 7, so the run begins 2, 5, 3
      // and six bytes of cells follow.
      payload += static_cast<char>(r + 1);
      payload += static_cast<char>(c + 1);
      payload += static_cast<char>(end - c);
      for (int i = c; i < end; ++i) {
        payload += static_cast<char>(next.cells[r][i].ch);
        payload += static_cast<char>(next.cells[r][i].attr);
      }
      c = end;
    }
    // Scattered changes cost five bytes a cell against two in a picture, so a diff can outgrow it.
    // Checking after each row stops the work early; a diff of equal size also goes as a picture.
    if (payload.size() >= kPictureSize) return EncodePicture(next);
  }
  return Encode(Type::kDiff, payload);
}

std::string EncodeStatus(const CallStatus& s) {
  std::string payload;
  for (const std::string* field :
       {&s.pid, &s.nodeDir, &s.dropFile, &s.caller, &s.location, &s.minutesLeft,
        &s.where, &s.duration, &s.lineKind, &s.watched}) {
    std::string text = field->substr(0, kMaxField);
    payload += static_cast<char>(text.size());
    payload += text;
  }
  return Encode(Type::kStatus, payload);
}

std::string EncodeText(Type type, std::string_view text) {
  std::string shown(text.substr(0, kMaxText));
  // Printable refuses an empty text and control characters, so a placeholder and spaces take their
  // place and the reader accepts the message.
  if (shown.empty()) shown = "-";
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return Encode(type, shown);
}

Mode HelloMode(const Message& hello) {
  return static_cast<Mode>(hello.payload[sizeof kMagic + 1]);
}

// The version follows the magic, and the mode follows the version. PayloadValid lets any version
// through, so comparing it is left to the caller.
unsigned char HelloVersion(const Message& hello) {
  return static_cast<unsigned char>(hello.payload[sizeof kMagic]);
}

Key KeyOf(const Message& key) {
  return Key{static_cast<unsigned char>(key.payload[0]),
             static_cast<unsigned char>(key.payload[1])};
}

// A picture overwrites every cell; a diff changes only the cells in its runs, so `frame` must
// already hold the screen the diff was made from.
void ApplyScreen(const Message& message, Frame& frame) {
  std::string_view p = message.payload;
  if (message.type == Type::kPicture) {
    for (size_t i = 0; i < kCells; ++i) {
      Cell& cell = frame.cells[i / Screen::kColumns][i % Screen::kColumns];
      cell.ch = static_cast<unsigned char>(p[2 * i]);
      cell.attr = static_cast<unsigned char>(p[2 * i + 1]);
    }
    ReadCursor(p.substr(kCells * 2), frame);
    return;
  }
  ReadCursor(p, frame);
  p.remove_prefix(3);
  while (!p.empty()) {
    // Rows and columns travel counted from 1, while the cell array counts from 0.
    int row = static_cast<unsigned char>(p[0]) - 1;
    int column = static_cast<unsigned char>(p[1]) - 1;
    int count = static_cast<unsigned char>(p[2]);
    for (int i = 0; i < count; ++i) {
      Cell& cell = frame.cells[row][column + i];
      cell.ch = static_cast<unsigned char>(p[3 + 2 * i]);
      cell.attr = static_cast<unsigned char>(p[4 + 2 * i]);
    }
    p.remove_prefix(3 + size_t(count) * 2);
  }
}

CallStatus StatusOf(const Message& status) {
  CallStatus s;
  std::string_view p = status.payload;
  // The order must match the list in EncodeStatus, because the fields carry no names on the wire.
  for (std::string* field :
       {&s.pid, &s.nodeDir, &s.dropFile, &s.caller, &s.location, &s.minutesLeft,
        &s.where, &s.duration, &s.lineKind, &s.watched}) {
    size_t length = static_cast<unsigned char>(p[0]);
    *field = std::string(p.substr(1, length));
    p.remove_prefix(1 + length);
  }
  return s;
}

bool PayloadValid(Reader side, Type type, std::string_view p) {
  if (!(side == Reader::kDoor ? DoorMay(type) : WatcherMay(type))) {
    return false;
  }
  switch (type) {
    case Type::kHello:
      return p.size() == kHelloSize &&
             std::memcmp(p.data(), kMagic, sizeof kMagic) == 0 &&
             static_cast<unsigned char>(p[5]) <= 2;
    case Type::kRefused:
    case Type::kCallEnded:
      return Printable(p);
    case Type::kPicture:
      // The size is compared first, so the cursor bytes are known to be there when CursorValid
      // reads them.
      return p.size() == kPictureSize && CursorValid(p.substr(kCells * 2));
    case Type::kDiff:
      return p.size() >= 3 && CursorValid(p) && RunsValid(p.substr(3));
    case Type::kStatus:
      return StatusValid(p);
    // Exactly one of the two bytes is zero: 65, 0 and 0, 72 pass, while 0, 0 and 65, 30 do not.
    case Type::kKey:
      // A character, or an extended key: character 0 and a scan code.
      return p.size() == 2 && (p[0] == 0) != (p[1] == 0);
    case Type::kShellStart:
    case Type::kShellDone:
    case Type::kDetach:
      return p.empty();
  }
  return false;
}

// Judges as much of the header as has arrived, so a wrong type fails on its first byte without
// waiting for the rest. The buffer must not be empty.
bool MessageReader::HeaderValid() const {
  auto type = static_cast<Type>(buffer_[0]);
  if (side_ == Reader::kDoor ? !DoorMay(type) : !WatcherMay(type)) {
    return false;
  }
  if (buffer_.size() >= 2 && buffer_[1] != 0) return false;
  if (buffer_.size() >= kHeaderSize) {
    size_t length = static_cast<unsigned char>(buffer_[2]) |
                    static_cast<size_t>(static_cast<unsigned char>(buffer_[3]))
                        << 8;
    if (length > kMaxPayload) return false;
  }
  return true;
}

bool MessageReader::Feed(std::string_view bytes) {
  if (failed_) return false;
  // Readers feed one read at a time and take every whole message before
  // the next read, so a buffer beyond a few messages is a peer gone wrong.
  buffer_ += bytes;
  // Only the message at the front is checked here; Next checks the header of a later one once it
  // reaches the front.
  if (!buffer_.empty() && !HeaderValid()) failed_ = true;
  if (buffer_.size() > 4 * (kHeaderSize + kMaxPayload)) failed_ = true;
  return !failed_;
}

std::optional<Message> MessageReader::Next() {
  if (failed_ || buffer_.size() < kHeaderSize) return std::nullopt;
  size_t length = static_cast<unsigned char>(buffer_[2]) |
                  static_cast<size_t>(static_cast<unsigned char>(buffer_[3]))
                      << 8;
  // The header stays in the buffer until its whole payload is there, so a later call starts again
  // from the same bytes.
  if (buffer_.size() < kHeaderSize + length) return std::nullopt;
  Message message{static_cast<Type>(buffer_[0]),
                  buffer_.substr(kHeaderSize, length)};
  buffer_.erase(0, kHeaderSize + length);
  if (!PayloadValid(side_, message.type, message.payload)) {
    failed_ = true;
    return std::nullopt;
  }
  // The message just taken is still good and is returned; a bad header behind it makes the
  // following call return nothing.
  if (!buffer_.empty() && !HeaderValid()) failed_ = true;
  return message;
}

}  // namespace tresk::watch
