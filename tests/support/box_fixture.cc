/*
 * Builds a started door with the box section's state on top, so that tests can run the section
 * directly. Each run goes through the started door, which reports whether the step ended it.
 */
#include "tests/support/box_fixture.h"

#include "boxes/box_banner.h"
#include "boxes/box_section.h"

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
  // Records are joined back to back with no header or separator; no boxes give an empty file.
  for (const BoxRecord& box : boxes) bytes += box.ToBytes();
  started.dir.Write("BOX.DAT", bytes);
}

BoxRecord ClosedBox(const std::string& owner, const std::string& digits,
                    const std::string& item) {
  return RentedBox(owner, "Shelbyville", item, digits);
}

std::string PlainBanner() {
  // A door of its own keeps the banner out of the bytes a test is recording.
  StartedDoor plain({.graphics = "M"});
  plain.Run([](Door& door) { BoxSectionBanner(door); });
  return plain.Sent();
}

}  // namespace tresk::testing
