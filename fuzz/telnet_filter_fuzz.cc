// What a telnet peer sends: the filter fed in pieces of every size must
// give what it gives on the whole, never more bytes than came in, and undo
// its own escaping.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/telnet_filter.h"

namespace {

using tresk::fuzz::Check;

std::string FilterWhole(std::string_view bytes) {
  tresk::TelnetFilter filter;
  std::string out;
  filter.Receive(bytes, out);
  return out;
}

// The pieces' sizes come from the input's first byte.
std::string FilterInPieces(std::string_view bytes, size_t piece) {
  tresk::TelnetFilter filter;
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    filter.Receive(bytes.substr(at, piece), out);
  }
  return out;
}

// `bytes` as the caller meant them: a NUL right after a CR is no data.
std::string WithoutNulAfterCr(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0' && i > 0 && bytes[i - 1] == '\r') continue;
    out += bytes[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = tresk::fuzz::Bytes(data, size);
  std::string whole = FilterWhole(bytes);
  Check(whole.size() <= bytes.size(), "output never exceeds input");
  size_t piece = size > 0 ? data[0] % 17 + 1 : 1;
  Check(FilterInPieces(bytes, piece) == whole, "pieces filter as the whole");
  Check(FilterInPieces(bytes, 1) == whole, "bytes one by one filter as the whole");
  std::string escaped;
  tresk::TelnetFilter::Escape(bytes, escaped);
  Check(FilterWhole(escaped) == WithoutNulAfterCr(bytes),
        "escaped data comes back as it was");
  return 0;
}
