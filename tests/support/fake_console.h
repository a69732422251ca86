#ifndef TRESK_TESTS_SUPPORT_FAKE_CONSOLE_H_
#define TRESK_TESTS_SUPPORT_FAKE_CONSOLE_H_

// A console for tests: a screen that tests read cell by cell, and keys that
// the sysop "presses" at given times of a FakeClock.

#include <cstdint>
#include <deque>
#include <string>

#include "door/sysop_console.h"
#include "platform/shell.h"
#include "tests/support/fake_clock.h"

namespace tresk {

class FakeConsole final : public SysopConsole {
 public:
  FakeConsole(FakeClock& clock, Shell& shell) : clock_(clock), shell_(shell) {}

  Screen& screen() override { return screen_; }
  // Keeps a copy of the screen as drawn, so that tests can see what the
  // sysop saw before a later clear.
  void Flush() override;
  std::optional<Key> PollKey() override;
  int PollFd() const override { return -1; }
  int PendingKeyMilliseconds() const override { return -1; }
  int DrawFd() const override { return -1; }
  // Runs `shell`, suspended() meanwhile.
  void RunShell() override;
  void Restore() override { restored_ = true; }

  // Schedules `key` at `at` milliseconds into the run.
  void Press(Key key, int64_t at = 0);
  void PressText(const std::string& text, int64_t at = 0);
  int64_t NextEvent(int64_t now) const;

  bool suspended() const { return suspended_; }
  bool restored() const { return restored_; }
  int flushes() const { return flushes_; }
  const std::deque<Screen>& frames() const { return frames_; }

 private:
  struct Press_ {
    int64_t at;
    Key key;
  };
  FakeClock& clock_;
  Shell& shell_;
  Screen screen_;
  std::deque<Press_> keys_;
  std::deque<Screen> frames_;
  bool suspended_ = false;
  bool restored_ = false;
  int flushes_ = 0;
};

}  // namespace tresk

#endif  // TRESK_TESTS_SUPPORT_FAKE_CONSOLE_H_
