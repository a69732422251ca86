/*
 * Joins the fakes into one platform on a single clock. A wait takes no real time: it moves the
 * clock to the next scripted key, byte, hang-up or signal, or to the time-out if that is sooner.
 */
#include "tests/support/fake_platform.h"

#include <chrono>
#include <thread>

#include "platform/dos_error.h"

namespace tresk {

void FakeWaiter::Wait(int, int, int timeoutMilliseconds) {
  ++waits;
  int64_t now = clock_.Elapsed();
  // A negative time-out, a wait without end, becomes one hour, so a door with no events left soon
  // meets the clock's limit.
  int64_t until =
      now + (timeoutMilliseconds < 0 ? 3600000 : timeoutMilliseconds);
  for (int64_t event : {line_ ? line_->NextEvent(now) : -1,
                        console_.NextEvent(now), hangupAt, terminateAt}) {
    if (event > now && event < until) until = event;
  }
  // A wait always lets some time pass, as a real one does.
  if (until <= now) until = now + 1;
  clock_.Advance(until - now);
}

void FakeWaiter::WaitForLock(const WaitSet& set, int timeoutMilliseconds) {
  WaitFor(set, timeoutMilliseconds);
  // The clock alone would race through a lock's time-out before the real holder could run.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool FakeWaiter::HangupSignalled() {
  // Stays true from then on. This is the signal only; the carrier drops at the line's own
  // hangUpAt.
  return hangupAt >= 0 && clock_.Elapsed() >= hangupAt;
}

bool FakeWaiter::TerminateSignalled() {
  return terminateAt >= 0 && clock_.Elapsed() >= terminateAt;
}

void FakeShell::Run(int) {
  // Counted before the failure, so runs includes attempts that could not start.
  ++runs;
  if (fail) throw DosError{dos::kOutOfMemory, "shell: cannot start"};
  if (whileRunning) whileRunning();
}

std::unique_ptr<Line> FakeLineOpener::Open(const std::string& port,
                                           const std::string& speed) {
  ++opens;
  if (port != "1" && port != "2") {
    throw DosError{dos::kDeviceUnavailable, "COM" + port + ": no such port"};
  }
  state_->port = port;
  state_->speed = speed;
  // Every line opened shares one state, so the script and the record carry on across a reopening.
  return std::make_unique<FakeLine>(state_, clock_);
}

FakePlatform::FakePlatform(LocalTime start, std::string workDir)
    : clock(start),
      console(clock, shell),
      waiter(clock, console),
      line(std::make_shared<FakeLineState>()),
      lines(line, clock),
      platform{console, clock, waiter, lines, files, std::move(workDir)} {
  waiter.set_line(line.get());
}

}  // namespace tresk
