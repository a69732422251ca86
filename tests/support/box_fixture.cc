#include "tests/support/box_fixture.h"

#include "boxes/box_section.h"
#include "platform/cp437.h"

namespace tresk::testing {

BoxTestCall::BoxTestCall(BoxTestCallOptions options)
    : started({.remote = options.remote, .graphics = options.graphics}),
      boxes(*started.door) {
  boxes.attemptLimit = options.boxAttemptLimit;
}

bool BoxTestCall::Run(const std::function<void(BoxCall&)>& step) {
  return started.Run([&](Door&) { step(boxes); });
}

bool BoxTestCall::RunSection() {
  return Run([](BoxCall& g) { BoxSection(g); });
}

void BoxTestCall::WriteBoxes(const std::vector<BoxRecord>& boxes) {
  std::string bytes;
  for (const BoxRecord& box : boxes) bytes += box.ToBytes();
  started.dir.Write("BOX.DAT", bytes);
}

BoxRecord ClosedBox(const std::string& owner, const std::string& digits,
                    const std::string& item) {
  return RentedBox(owner, "Shelbyville", item, digits);
}

std::string Cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    Utf8Decoded decoded = DecodeUtf8(utf8);
    out += static_cast<char>(*UnicodeToCp437(decoded.codePoint));
    utf8.remove_prefix(decoded.length);
  }
  return out;
}

std::string PlainBanner() {
  const char* const lines[] = {
      "╒═══════════════════════════════════════════════════════════╕",
      "│ ┌───────────────────────────────────────────────────────┐ │",
      "│ │                                                       │ │",
      "│ │               ╒═══════════════════════╕               │ │",
      "│ │               ╘═══════════════════════╛               │ │",
      "│ │                                                       │ │",
      "│ └───────────────────────────────────────────────────────┘ │",
      "│                  * Safety Deposit Box *                   │",
      "└───────────────────────────────────────────────────────────┘",
  };
  std::string out;
  for (const char* line : lines) out += "        " + Cp437(line) + "\r\n";
  return out;
}

}  // namespace tresk::testing
