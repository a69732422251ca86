#ifndef TRESK_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define TRESK_TESTS_SUPPORT_FAKE_PLATFORM_H_

// The whole platform faked for in-process tests of whole calls: a fake
// clock that waits and delays move forward, a scripted caller line and
// console, a shell that only records its runs, and signals set by hand.

#include <functional>
#include <memory>
#include <string>

#include "door/door_platform.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_line.h"
#include "tests/support/fault_file_system.h"

namespace tresk {

class FakeWaiter final : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeConsole& console)
      : clock_(clock), console_(console) {}

  // Moves the clock to the next scripted event, or by the time-out.
  void Wait(int lineFd, int consoleFd, int timeoutMilliseconds) override;
  // As Wait, and a millisecond of real time passes too, so that a lock's
  // holder in another thread or process gets on while the clock runs.
  void WaitForLock(const WaitSet& set, int timeoutMilliseconds) override;
  bool HangupSignalled() override;
  bool TerminateSignalled() override;

  void set_line(FakeLineState* line) { line_ = line; }
  int64_t hangupAt = -1;     // SIGHUP arrives then
  int64_t terminateAt = -1;  // SIGTERM arrives then
  int waits = 0;

 private:
  FakeClock& clock_;
  FakeConsole& console_;
  FakeLineState* line_ = nullptr;
};

class FakeShell final : public Shell {
 public:
  void Run(int terminalFd) override;
  int runs = 0;
  bool fail = false;  // throw DosError as if it could not start
  std::function<void()> whileRunning;  // e.g. move the clock on
};

class FakeLineOpener final : public LineOpener {
 public:
  FakeLineOpener(std::shared_ptr<FakeLineState> state, FakeClock& clock)
      : state_(std::move(state)), clock_(clock) {}
  std::unique_ptr<Line> Open(const std::string& port,
                             const std::string& speed) override;
  int opens = 0;

 private:
  std::shared_ptr<FakeLineState> state_;
  FakeClock& clock_;
};

// Everything together, with the Platform view the door takes.
struct FakePlatform {
  explicit FakePlatform(LocalTime start, std::string workDir = "");

  FakeClock clock;
  FakeShell shell;
  FakeConsole console;
  FakeWaiter waiter;
  std::shared_ptr<FakeLineState> line;
  FakeLineOpener lines;
  // The real files, with faults a test may set.
  FaultFileSystem files{PosixFileSystem()};
  Platform platform;
};

}  // namespace tresk

#endif  // TRESK_TESTS_SUPPORT_FAKE_PLATFORM_H_
