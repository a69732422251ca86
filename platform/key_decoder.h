#ifndef TRESK_PLATFORM_KEY_DECODER_H_
#define TRESK_PLATFORM_KEY_DECODER_H_

// Turns the bytes that a terminal sends for its keys into PC keys: UTF-8
// characters into code page 437, and the escape sequences of xterm, VT220
// and the Linux console into extended keys (character 0 and a scan code).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key.h"

namespace tresk {

struct KeyDecoded {
  enum Status { kComplete, kPartial, kInvalid };
  Status status;
  size_t length;           // bytes used (kComplete) or to drop (kInvalid)
  std::optional<Key> key;  // kComplete: nothing for a sequence of no PC key
};

// Decodes the first key of `bytes` (not empty). kPartial: the bytes may be
// the start of a longer sequence and more must be awaited.
KeyDecoded DecodeKey(std::string_view bytes);

// DecodeKey over a stream, with the escape timer: a sequence left
// incomplete for kEscapeMilliseconds gives up its first byte, as the
// Escape key when that byte is ESC.
class KeyDecoder {
 public:
  static constexpr int kEscapeMilliseconds = 50;
  static constexpr size_t kCapacity = 64;

  // How many bytes Feed() takes now.
  size_t Room() const { return kCapacity - buffer_.size(); }

  // Adds bytes that arrived at `nowMilliseconds` (a monotonic clock).
  // Bytes beyond Room() are dropped.
  void Feed(std::string_view bytes, int64_t nowMilliseconds);

  // The next complete key, if any.
  std::optional<Key> Next(int64_t nowMilliseconds);

  // Milliseconds until Next() must be called again although no byte
  // arrives: 0 when a key is ready, -1 when nothing is held.
  int PendingMilliseconds(int64_t nowMilliseconds) const;

 private:
  std::string buffer_;
  int64_t lastByteAt_ = 0;
};

}  // namespace tresk

#endif  // TRESK_PLATFORM_KEY_DECODER_H_
