// Bytes from the console terminal, arriving in bursts at odd times: the
// decoder must hold no more than its capacity, give up every incomplete
// sequence once the escape time has passed, and never make a key of
// nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

using tresk::KeyDecoded;
using tresk::KeyDecoder;
using tresk::fuzz::Check;

void CheckDecodeKey(std::string_view bytes) {
  KeyDecoded decoded = tresk::DecodeKey(bytes);
  switch (decoded.status) {
    case KeyDecoded::kComplete:
    case KeyDecoded::kInvalid:
      Check(decoded.length >= 1 && decoded.length <= bytes.size(),
            "a decoded or dropped run is 1 to all bytes");
      break;
    case KeyDecoded::kPartial:
      Check(decoded.length == 0 && !decoded.key, "a partial key uses nothing");
      Check(bytes.size() < KeyDecoder::kCapacity,
            "only a short run can wait for more");
      break;
  }
  if (decoded.status == KeyDecoded::kInvalid) {
    Check(!decoded.key, "an invalid run is no key");
  }
}

// Takes every key ready at `now`; counts them.
size_t Drain(KeyDecoder& decoder, int64_t now) {
  size_t keys = 0;
  while (std::optional<tresk::Key> key = decoder.Next(now)) {
    Check(key->ch != 0 || key->scan != 0, "a key is a character or a scan code");
    ++keys;
  }
  int pending = decoder.PendingMilliseconds(now);
  Check(pending >= -1 && pending <= KeyDecoder::kEscapeMilliseconds,
        "the escape timer is within the escape time");
  Check(pending != 0, "a key that is ready has been taken");
  return keys;
}

}  // namespace

// Each burst is a header byte, its low four bits the burst's length and
// its high four bits the milliseconds, in fives, since the last one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = tresk::fuzz::Bytes(data, size);
  if (!input.empty()) CheckDecodeKey(input);
  KeyDecoder decoder;
  int64_t now = 0;
  size_t fed = 0;
  size_t keys = 0;
  for (size_t at = 0; at < input.size();) {
    unsigned char header = static_cast<unsigned char>(input[at++]);
    now += (header >> 4) * 5;
    std::string_view burst = input.substr(at, header & 0x0F);
    at += burst.size();
    size_t room = decoder.Room();
    Check(room <= KeyDecoder::kCapacity, "the buffer never passes its capacity");
    decoder.Feed(burst, now);
    fed += std::min(room, burst.size());
    Check(decoder.Room() == room - std::min(room, burst.size()),
          "Feed takes what fits and no more");
    keys += Drain(decoder, now);
  }
  // Long after the last byte nothing may still be held.
  keys += Drain(decoder, now + KeyDecoder::kEscapeMilliseconds);
  Check(decoder.PendingMilliseconds(now + KeyDecoder::kEscapeMilliseconds) == -1,
        "every byte is given up after the escape time");
  Check(decoder.Room() == KeyDecoder::kCapacity, "the buffer is empty at the end");
  Check(keys <= fed, "no more keys than bytes");
  return 0;
}
