#ifndef TRESK_TESTS_SUPPORT_FAKE_LINE_H_
#define TRESK_TESTS_SUPPORT_FAKE_LINE_H_

// A caller's line for tests. What the caller "types" is scripted as bytes
// that arrive at given times of a FakeClock; everything the door sends is
// recorded. The state outlives the Line object, which the door owns.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/line.h"
#include "tests/support/fake_clock.h"

namespace tresk {

struct FakeLineState {
  struct Arrival {
    int64_t at;  // milliseconds of the fake clock
    std::string bytes;
    size_t read = 0;  // bytes of it already taken
  };
  std::deque<Arrival> arrivals;  // in time order
  int64_t hangUpAt = -1;         // the caller hangs up then; -1 never

  std::string sent;               // every byte flushed to the caller
  int flushes = 0;                // Flush() calls that sent something
  std::vector<size_t> flushEnds;  // where each of them ended in `sent`
  bool closed = false;
  bool dtrRaised = false;
  int writesAfterClose = 0;  // contract violations
  std::string port, speed;   // as opened

  // Schedules `bytes` to arrive `at` milliseconds into the run.
  void Type(const std::string& bytes, int64_t at = 0);
  // The earliest time after `now` at which something happens, or -1.
  int64_t NextEvent(int64_t now) const;
};

class FakeLine final : public Line {
 public:
  FakeLine(std::shared_ptr<FakeLineState> state, FakeClock& clock)
      : state_(std::move(state)), clock_(clock) {}

  void Write(std::string_view bytes) override;
  void Flush() override;
  bool ByteWaiting() override;
  unsigned char ReadByte() override;
  bool CarrierUp() override;
  int PollFd() const override { return -1; }
  void Close() override;
  void RaiseDtr() override { state_->dtrRaised = true; }

 private:
  std::shared_ptr<FakeLineState> state_;
  FakeClock& clock_;
  std::string queued_;
};

}  // namespace tresk

#endif  // TRESK_TESTS_SUPPORT_FAKE_LINE_H_
