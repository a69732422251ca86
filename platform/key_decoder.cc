#include "platform/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"

namespace tresk {

namespace {

constexpr unsigned char kEsc = 27;
// No key sequence is longer; anything longer is noise and is dropped.
constexpr size_t kMaxSequence = 32;

struct LetterKey {
  char final;
  unsigned char scan;
};

// Finals of ESC [ ... and ESC O ..., whatever the parameters (modifier
// forms such as ESC [1;5A name the same key).
constexpr LetterKey kLetterKeys[] = {
    {'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight},
    {'D', scan::kLeft}, {'H', scan::kHome}, {'F', scan::kEnd},
    {'P', scan::kF1},   {'Q', scan::kF2},   {'R', scan::kF3},
    {'S', scan::kF4},
};

struct NumberKey {
  int number;
  unsigned char scan;
};

// ESC [ n ~ (VT220 and xterm), ESC [ n ; m ~ with modifiers.
constexpr NumberKey kTildeKeys[] = {
    {1, scan::kHome}, {2, scan::kInsert}, {3, scan::kDelete},
    {4, scan::kEnd},  {5, scan::kPageUp}, {6, scan::kPageDown},
    {7, scan::kHome}, {8, scan::kEnd},    {11, scan::kF1},
    {12, scan::kF2},  {13, scan::kF3},    {14, scan::kF4},
    {15, scan::kF5},  {17, scan::kF6},    {18, scan::kF7},
    {19, scan::kF8},  {20, scan::kF9},    {21, scan::kF10},
};

// ESC [ [ A to E: F1 to F5 of the Linux console.
constexpr unsigned char kConsoleKeys[] = {scan::kF1, scan::kF2, scan::kF3,
                                          scan::kF4, scan::kF5};

Key Extended(unsigned char scanCode) { return Key{0, scanCode}; }

std::optional<Key> SequenceKey(char final, std::string_view params,
                               bool intermediates) {
  if (intermediates) return std::nullopt;
  if (params.find_first_not_of("0123456789;:") != std::string_view::npos) {
    return std::nullopt;  // private replies such as ESC [?1;2c
  }
  if (final == '~') {
    int number = 0;
    for (char c : params.substr(0, params.find_first_of(";:"))) {
      number = std::min(number * 10 + (c - '0'), 10000);
    }
    for (const NumberKey& k : kTildeKeys) {
      if (k.number == number) return Extended(k.scan);
    }
    return std::nullopt;
  }
  for (const LetterKey& k : kLetterKeys) {
    if (k.final == final) return Extended(k.scan);
  }
  return std::nullopt;
}

// Parameters, intermediates and a final byte from `start`: the body of
// ESC [ and ESC O sequences.
KeyDecoded DecodeSequenceBody(std::string_view bytes, size_t start) {
  size_t i = start;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  size_t paramsEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= kMaxSequence) return {KeyDecoded::kInvalid, kMaxSequence, {}};
  if (i == bytes.size()) return {KeyDecoded::kPartial, 0, {}};
  char final = bytes[i];
  if (final < 0x40 || final > 0x7E) {
    return {KeyDecoded::kInvalid, i, {}};  // the odd byte is read by itself
  }
  return {KeyDecoded::kComplete, i + 1,
          SequenceKey(final, bytes.substr(start, paramsEnd - start),
                      i > paramsEnd)};
}

KeyDecoded DecodeEscape(std::string_view bytes) {
  if (bytes.size() == 1) return {KeyDecoded::kPartial, 0, {}};
  if (bytes[1] == 'O') return DecodeSequenceBody(bytes, 2);
  if (bytes[1] != '[') {
    // ESC before anything else (Alt+key) is the Escape key on its own.
    return {KeyDecoded::kComplete, 1, Key{kEsc, 0}};
  }
  if (bytes.size() == 2) return {KeyDecoded::kPartial, 0, {}};
  if (bytes[2] != '[') return DecodeSequenceBody(bytes, 2);
  if (bytes.size() == 3) return {KeyDecoded::kPartial, 0, {}};
  char letter = bytes[3];
  if (letter >= 'A' && letter <= 'E') {
    return {KeyDecoded::kComplete, 4, Extended(kConsoleKeys[letter - 'A'])};
  }
  if (letter >= 0x40 && letter <= 0x7E) return {KeyDecoded::kComplete, 4, {}};
  return {KeyDecoded::kInvalid, 3, {}};
}

}  // namespace

KeyDecoded DecodeKey(std::string_view bytes) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first == kEsc) return DecodeEscape(bytes);
  if (first == 127 || first == 8) return {KeyDecoded::kComplete, 1, Key{8, 0}};
  if (first == 0) return {KeyDecoded::kComplete, 1, {}};  // Ctrl-@: no key
  if (first < 0x80) return {KeyDecoded::kComplete, 1, Key{first, 0}};
  Utf8Decoded utf8 = DecodeUtf8(bytes);
  switch (utf8.status) {
    case Utf8Decoded::kPartial:
      return {KeyDecoded::kPartial, 0, {}};
    case Utf8Decoded::kInvalid:
      return {KeyDecoded::kInvalid, utf8.length, {}};
    case Utf8Decoded::kComplete:
      break;
  }
  std::optional<unsigned char> ch = UnicodeToCp437(utf8.codePoint);
  if (!ch) return {KeyDecoded::kComplete, utf8.length, {}};
  return {KeyDecoded::kComplete, utf8.length, Key{*ch, 0}};
}

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMilliseconds) {
  if (bytes.empty()) return;
  buffer_.append(bytes.substr(0, Room()));
  lastByteAt_ = nowMilliseconds;
}

std::optional<Key> KeyDecoder::Next(int64_t nowMilliseconds) {
  while (!buffer_.empty()) {
    KeyDecoded decoded = DecodeKey(buffer_);
    if (decoded.status == KeyDecoded::kPartial) {
      if (nowMilliseconds - lastByteAt_ < kEscapeMilliseconds) {
        return std::nullopt;
      }
      // Nothing more came: the first byte stands alone.
      bool escape = static_cast<unsigned char>(buffer_[0]) == kEsc;
      buffer_.erase(0, 1);
      if (escape) return Key{kEsc, 0};
      continue;
    }
    buffer_.erase(0, decoded.length);
    if (decoded.key) return decoded.key;
  }
  return std::nullopt;
}

int KeyDecoder::PendingMilliseconds(int64_t nowMilliseconds) const {
  if (buffer_.empty()) return -1;
  if (DecodeKey(buffer_).status != KeyDecoded::kPartial) return 0;
  int64_t left = kEscapeMilliseconds - (nowMilliseconds - lastByteAt_);
  return static_cast<int>(std::clamp<int64_t>(left, 0, kEscapeMilliseconds));
}

}  // namespace tresk
