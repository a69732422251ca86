#ifndef TRESK_TESTS_SUPPORT_BOX_FIXTURE_H_
#define TRESK_TESTS_SUPPORT_BOX_FIXTURE_H_

// A started door with the box section's call state, for tests of the section
// without the main menu, and helpers for BOX.DAT and the caller's bytes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "boxes/box_call_state.h"
#include "formats/box_record.h"
#include "tests/support/started_door.h"

namespace tresk::testing {

struct BoxTestCallOptions {
  bool remote = true;
  std::string graphics = "M";  // plain, so the bytes read as text
  int boxAttemptLimit = 3;
};

class BoxTestCall {
 public:
  explicit BoxTestCall(BoxTestCallOptions options = {});

  StartedDoor started;
  BoxCall boxes;

  // Runs `step`; true when it ended the door (threw DoorExit).
  bool Run(const std::function<void(BoxCall&)>& step);
  // Runs the box section until it returns to the main menu.
  bool RunSection();

  void Type(const std::string& bytes, double atSeconds = 0) {
    started.Type(bytes, atSeconds);
  }
  const std::string& Sent() const { return started.Sent(); }
  // How many times `text` was sent to the caller.
  int SentCount(const std::string& text) const {
    return started.SentCount(text);
  }

  void WriteBoxes(const std::vector<BoxRecord>& boxes);
  std::string BoxBytes() { return started.dir.Read("BOX.DAT"); }
  std::string News() { return started.dir.Read("news.txt"); }
};

// A closed box rented by `owner` with combination `digits`.
BoxRecord ClosedBox(const std::string& owner, const std::string& digits,
                    const std::string& item = "A gold watch");

// The section's banner as the door sends it to a plain caller.
std::string PlainBanner();

}  // namespace tresk::testing

#endif  // TRESK_TESTS_SUPPORT_BOX_FIXTURE_H_
