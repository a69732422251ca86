// Bytes from a watcher's or a door's socket, in reads of any size: both
// readers hand out only whole, valid messages, keep their buffer bounded,
// and once failed stay failed; what they hand out can be applied to a
// screen without reading past it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "watch/protocol.h"

namespace {

using tresk::fuzz::Check;
using namespace tresk::watch;

void Run(Reader side, std::string_view bytes, size_t step) {
  MessageReader reader(side);
  tresk::Frame frame{};
  bool failedBefore = false;
  for (size_t at = 0; at < bytes.size(); at += step) {
    reader.Feed(bytes.substr(at, step));
    while (auto message = reader.Next()) {
      Check(!failedBefore, "a failed reader hands out nothing");
      Check(message->payload.size() <= kMaxPayload, "payload within the limit");
      Check(PayloadValid(side, message->type, message->payload),
            "only valid messages come out");
      if (message->type == Type::kPicture || message->type == Type::kDiff) {
        ApplyScreen(*message, frame);
        Check(frame.row >= 1 && frame.row <= 25 && frame.column >= 1 &&
                  frame.column <= 80,
              "the cursor stays on the screen");
      } else if (message->type == Type::kStatus) {
        StatusOf(*message);
      } else if (message->type == Type::kKey) {
        KeyOf(*message);
      }
    }
    if (failedBefore) Check(reader.failed(), "failure is for good");
    failedBefore = reader.failed();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the read size, the rest is the stream.
  size_t step = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Run(Reader::kDoor, bytes, step);
  Run(Reader::kWatcher, bytes, step);
  return 0;
}
