#include "console/deferred_console.h"

#include <gtest/gtest.h>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_board.h"

namespace tresk::testing {
namespace {

// A deferred console over fake consoles, recording each opening.
struct Deferred {
  FakeClock clock{MorningOfTest()};
  FakeShell shell;
  std::vector<bool> opened;
  FakeConsole* inner = nullptr;
  DeferredConsole console{[this](bool remoteCall) {
    opened.push_back(remoteCall);
    auto fake = std::make_unique<FakeConsole>(clock, shell);
    inner = fake.get();
    return fake;
  }};
};

TEST(DeferredConsoleTest, ScreenWrittenBeforeTheChoiceGoesOver) {
  Deferred d;
  d.console.screen().SetColour(14, 1);
  d.console.screen().Write("before");
  EXPECT_TRUE(d.opened.empty());
  d.console.Choose(true);
  d.console.Choose(false);  // only the first choice counts
  EXPECT_EQ(d.opened, std::vector<bool>{true});
  EXPECT_EQ(&d.console.screen(), &d.inner->screen());
  d.console.screen().Write(" after");
  d.console.Flush();
  EXPECT_EQ(d.inner->frames().back().RowText(1).substr(0, 12), "before after");
  EXPECT_EQ(d.inner->frames().back().At(1, 1).attr, 0x1E);
}

// A call that fails before its kind is known may be a caller's: its
// console is chosen as a remote call's, never on a host's terminal.
TEST(DeferredConsoleTest, UseBeforeTheChoiceOpensTheRemoteCallsConsole) {
  Deferred d;
  d.console.Restore();  // nothing opened, nothing to give back
  EXPECT_EQ(d.console.PollFd(), -1);
  EXPECT_TRUE(d.opened.empty());
  d.console.Flush();
  EXPECT_EQ(d.opened, std::vector<bool>{true});
  d.console.Restore();
  EXPECT_TRUE(d.inner->restored());
}

}  // namespace
}  // namespace tresk::testing
