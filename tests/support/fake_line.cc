/*
 * Scripts the caller's bytes and hang-up against the fake clock and records what is sent. Writes
 * collect in a queue that reaches the record only on a flush with the carrier up. The shared state
 * holds the script and the record, so a test can read them after the line is gone.
 */
#include "tests/support/fake_line.h"

#include <stdexcept>

namespace tresk {

void FakeLineState::Type(const std::string& bytes, int64_t at) {
  auto it = arrivals.begin();
  while (it != arrivals.end() && it->at <= at) ++it;
  arrivals.insert(it, Arrival{at, bytes});
}

int64_t FakeLineState::NextEvent(int64_t now) const {
  int64_t next = -1;
  for (const Arrival& a : arrivals) {
    // Bytes already due are not a coming event; ByteWaiting reports those.
    if (a.at > now && a.read < a.bytes.size()) {
      next = a.at;
      break;
    }
  }
  if (hangUpAt > now && (next < 0 || hangUpAt < next)) next = hangUpAt;
  return next;
}

void FakeLine::Write(std::string_view bytes) {
  if (state_->closed) {
    ++state_->writesAfterClose;
    return;
  }
  queued_.append(bytes);
}

void FakeLine::Flush() {
  if (queued_.empty()) return;
  // With the carrier gone the queued bytes are dropped, not kept for later, and the flush is not
  // counted.
  if (CarrierUp()) {
    state_->sent += queued_;
    ++state_->flushes;
    state_->flushEnds.push_back(state_->sent.size());
  }
  queued_.clear();
}

bool FakeLine::ByteWaiting() {
  if (state_->closed) return false;
  int64_t now = clock_.Elapsed();
  // Used-up arrivals, and ones scheduled with no bytes, must go first or they would hide those
  // behind them.
  while (!state_->arrivals.empty() &&
         state_->arrivals.front().read >=
             state_->arrivals.front().bytes.size()) {
    state_->arrivals.pop_front();
  }
  return !state_->arrivals.empty() && state_->arrivals.front().at <= now;
}

unsigned char FakeLine::ReadByte() {
  if (!ByteWaiting()) throw std::logic_error("ReadByte() with no byte waiting");
  FakeLineState::Arrival& next = state_->arrivals.front();
  return static_cast<unsigned char>(next.bytes[next.read++]);
}

bool FakeLine::CarrierUp() {
  return state_->hangUpAt < 0 || clock_.Elapsed() < state_->hangUpAt;
}

void FakeLine::Close() {
  // Flushes before marking the line closed, so bytes queued until now still count as sent.
  Flush();
  state_->closed = true;
}

}  // namespace tresk
